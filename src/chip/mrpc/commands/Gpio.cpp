#include "chip/mrpc/commands/Gpio.h"

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

constexpr U16 maxPinCount = GPIO::PinId::max + 1;

U8 maskOf(GPIO::PinId pinId) { return static_cast<U8>(1U << (pinId.value() % 8)); }

}  // namespace

void GpioPinRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), zeros<1>, pinId_);
}

bool GpioPinRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  return readEcho(reader);
}

bool GpioPinRequest::readEcho(OutputReader& reader) const {
  const auto head = reader.next<4>();
  return head.at<0, GpioCommand>() == subCmd() && head.at<2, U16>() == pinId_.value();
}

bool GpioGetPinDirectionRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  if (!readEcho(reader)) return false;
  pinDirection_ = reader.read<GPIO::PinDirection>();
  const bool valid = pinDirection_ <= GPIO::PinDirection::BiDi;
  TRACE(levelFor(valid), "{} direction {:#x}", regs.name(), Nubo::toBits(pinDirection_));
  return valid;
}

bool GpioGetPinPolarityRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  if (!readEcho(reader)) return false;
  pinPolarity_ = reader.read<GPIO::PinPolarity>();
  const bool valid = pinPolarity_ <= GPIO::PinPolarity::Inverted;
  TRACE(levelFor(valid), "{} polarity {:#x}", regs.name(), Nubo::toBits(pinPolarity_));
  return valid;
}

bool GpioGetPinValueRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  if (!readEcho(reader)) return false;
  const auto value = reader.read<U8>();
  const bool valid = GPIO::PinValue::accepts(value);
  TRACE(levelFor(valid), "{} pinValue {}", regs.name(), value);
  if (valid) pinValue_ = GPIO::PinValue(value);
  return valid;
}

void GpioSetPinValueRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  InputWriter writer(*regs);
  writer.write(subCmd(), zeros<1>, pinId());
  writer.write(pinValue_);
}

GPIO::PinValue GpioAllPinStatus::pinValue(GPIO::PinId pinId) const {
  const bool set = (bitMap_[byteOf(pinId)] & maskOf(pinId)) != 0;
  return GPIO::PinValue(set ? GPIO::PinValue::active : GPIO::PinValue::inactive);
}

void GpioAllPinStatus::pinValueIs(GPIO::PinId pinId, GPIO::PinValue value) {
  if (pinValue(pinId) != value) bitMap_[byteOf(pinId)] ^= maskOf(pinId);
}

void GpioAllPinStatus::pinValueDel(GPIO::PinId /*pinId*/) {
  throw Oxel::NoImplementationException("pinValueDel");
}

std::size_t GpioAllPinStatus::byteOf(GPIO::PinId pinId) const {
  if (pinId.value() >= pinCount_) {
    throw Nubo::RangeException(fmt::format("pinId {} >= pinCount {}", pinId, pinCount_));
  }
  return pinId.value() / 8U;
}

const Nubo::Ptr<GpioAllPinStatus>& GpioGetAllPinStatusRequest::outputIs(U16 pinCount) {
  if (!output_ || output_->pinCount() != pinCount) output_ = gpioAllPinStatusFactory(pinCount);
  return output_;
}

void GpioGetAllPinStatusRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), zeros<3>);
}

bool GpioGetAllPinStatusRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  const auto head = reader.next<4>();
  const bool echoed = head.at<0, GpioCommand>() == subCmd();
  const U16 pinCount = echoed ? head.at<2, U16>() : 0;
  const bool ok = echoed && pinCount <= maxPinCount;
  TRACE(levelFor(ok), "{} subCmd {} pinCount {} ok {}", regs.name(), head.at<0>(), pinCount, ok);
  if (ok) reader.readBytes(outputIs(pinCount)->bitMap_);
  return ok;
}

Nubo::Ptr<GpioGetPinDirectionRequest> gpioGetPinDirectionRequestFactory(GPIO::PinId pinId) {
  return Nubo::make<GpioGetPinDirectionRequest>(pinId);
}

Nubo::Ptr<GpioGetPinPolarityRequest> gpioGetPinPolarityRequestFactory(GPIO::PinId pinId) {
  return Nubo::make<GpioGetPinPolarityRequest>(pinId);
}

Nubo::Ptr<GpioGetPinValueRequest> gpioGetPinValueRequestFactory(GPIO::PinId pinId) {
  return Nubo::make<GpioGetPinValueRequest>(pinId);
}

Nubo::Ptr<GpioSetPinValueRequest> gpioSetPinValueRequestFactory(GPIO::PinId pinId,
                                                                GPIO::PinValue pinValue) {
  return Nubo::make<GpioSetPinValueRequest>(pinId, pinValue);
}

Nubo::Ptr<GpioEnableInterruptRequest> gpioEnableInterruptRequestFactory(GPIO::PinId pinId) {
  return Nubo::make<GpioEnableInterruptRequest>(pinId);
}

Nubo::Ptr<GpioDisableInterruptRequest> gpioDisableInterruptRequestFactory(GPIO::PinId pinId) {
  return Nubo::make<GpioDisableInterruptRequest>(pinId);
}

Nubo::Ptr<GpioClearInterruptRequest> gpioClearInterruptRequestFactory(GPIO::PinId pinId) {
  return Nubo::make<GpioClearInterruptRequest>(pinId);
}

Nubo::Ptr<GpioGetAllPinStatusRequest> gpioGetAllPinStatusRequestFactory() {
  return Nubo::make<GpioGetAllPinStatusRequest>();
}

Nubo::Ptr<GpioAllPinStatus> gpioAllPinStatusFactory(U16 pinCount) {
  return Nubo::make<GpioAllPinStatus>(pinCount);
}

}  // namespace Microsemi::MRPC
