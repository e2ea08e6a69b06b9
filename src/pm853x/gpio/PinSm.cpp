/*
 * Joins the lines of one pin into one state and one value. Consecutive platform pins, translated
 * through the map if there is one, become the lines from bit 0 upwards. Whenever a line changes
 * state, the pin's state is worked out anew from all of them, and on Ready the levels are
 * gathered, corrected for polarity and published. A write goes the other way: it is corrected,
 * split into bits and sent line by line, and the pin is Ready again once all its lines are.
 */
#include "pm853x/gpio/PinSm.h"

#include <algorithm>
#include <optional>

#include "pm853x/gpio/GpioDirSm.h"
#include "pm853x/gpio/Trace.h"

namespace Tarnwell::GPIO {
namespace {

using Microsemi::GPIO::PinId;
using Microsemi::GPIO::PinValue;

constexpr unsigned maxBitCount = 32;

/// The switch's number for one of the platform's pins; none when the map has no valid one.
std::optional<PinId> mappedPinId(const GpioDirSm::GpioConfig& config, unsigned platformPinId) {
  const auto key = static_cast<Hardware::Gpio::PinId>(platformPinId);
  if (!config.pinMapHas(key) || !PinId::accepts(config.pinMap(key))) return std::nullopt;
  return PinId(config.pinMap(key));
}

}  // namespace

PinSm::PinSm(Nubo::Ptr<const VarnPinInit> pinInit, Nubo::Ptr<VarnPinStatus> pinStatus,
             GpioDirSm* gpioDirSm)
    : pinInit_(std::move(pinInit)),
      pinStatus_(std::move(pinStatus)),
      gpioDirSm_(gpioDirSm),
      bitCount_(pinInit_->bitCount()),
      direction_(pinInit_->direction()) {
  // Comes last, because the lines call back into this machine while they are being made.
  gpioInit();
}

// The entity may change its direction after this machine was made for another, so both must say
// output.
bool PinSm::isOutput() const {
  return direction_ == VarnPinInit::Direction::output && pinInit_->direction() == direction_;
}

// Three lines give 0x7. A full 32 needs its own case, since shifting a 32-bit value by 32 is
// undefined.
U32 PinSm::valueMask() const { return bitCount_ < maxBitCount ? (1U << bitCount_) - 1 : ~0U; }

void PinSm::gpioInit() {
  const auto& config = gpioDirSm_->msGpioConfig();
  // An empty map counts as none, and the platform's numbers are then used as they are.
  const bool usePinMap = config && !config->pinMap().empty();
  const unsigned first = pinInit_->pinId();
  TRACE(2, "{} {} pinId {}..{} msGpioConfig {} usePinMap {}", name(), pinName(), first,
        pinInit_->pinId() + bitCount_ - 1, bool(config), usePinMap);
  if (bitCount_ > maxBitCount) {
    TRACE(0, "{} {} refused: bitCount {} > {}", name(), pinName(), bitCount_, maxBitCount);
    return;
  }

  // A line sends its first command as it is made, so find them all before making any.
  std::vector<PinId> msPinIds;
  // With a first pinId of 8 and a bitCount of 3, pins 8, 9 and 10 become bits 0, 1 and 2. One pin
  // that cannot be mapped refuses them all, and without lines the state stays Init.
  for (unsigned pinId = first; pinId < first + bitCount_; ++pinId) {
    const auto msPinId = usePinMap ? mappedPinId(*config, pinId) : PinId(pinId);
    if (!msPinId) {
      TRACE(0, "{} {} refused: pinId {} maps to no switch pin", name(), pinName(), pinId);
      return;
    }
    msPinIds.push_back(*msPinId);
  }
  for (unsigned bitNo = 0; bitNo < bitCount_; ++bitNo) {
    gpio_.insert(bitNo, GpioSm::GpioSmIs(U5(bitNo), msPinIds[bitNo], this));
  }
}

PinSm::State PinSm::stateOfLines() const {
  if (gpio_.size() != bitCount_) return State::Init;
  if (isSplittingValue_) return State::Busy;

  const auto lines = gpio();
  const auto is = [](GpioSm::State wanted) {
    return [wanted](const auto& line) { return line->state() == wanted; };
  };
  if (std::ranges::all_of(lines, is(GpioSm::State::Ready))) return State::Ready;
  // Tested before Failed, because a failed line retries by itself and a misconfigured one does
  // not.
  if (std::ranges::any_of(lines, is(GpioSm::State::Misconfigured))) return State::Misconfigured;
  if (std::ranges::any_of(lines, is(GpioSm::State::Failed))) return State::Failed;
  return State::Busy;
}

void PinSm::handleGpioState() {
  const State next = stateOfLines();
  TRACE(7, "{} {} gpios {} state {}", name(), pinName(), gpio_.size(), next);
  stateIs(next);
}

void PinSm::handleState() {
  TRACE(7, "{} {} state {}", name(), pinName(), state());
  if (state() == State::Ready) updatePinStatus();
}

// The exclusive or undoes itself, so this serves both directions: with three active-low lines,
// levels 0b001 give the value 0b110, and writing 0b110 gives levels 0b001.
U32 PinSm::polarizedPinValue(U32 value) const {
  return pinInit_->activeType() == VarnPinInit::ActiveType::activeLow ? value ^ valueMask() : value;
}

void PinSm::updatePinStatus() {
  NUBO_ASSERT(state() == State::Ready);
  U32 levels = 0;
  for (const auto& line : gpio()) levels |= U32{line->pinValue().value()} << line->bitNo().value();
  // Set before the entity, whose subscribers may act on the change at once.
  publishedValue_ = polarizedPinValue(levels);
  TRACE(publishedValue_ != pinStatus_->value() ? 5 : 7,
        "{} {} pinInit::activeType {} pinStatus::value {:#x} -> {:#x}", name(), pinName(),
        pinInit_->activeType(), pinStatus_->value(), publishedValue_);
  pinStatus_->valueIs(publishedValue_);
}

void PinSm::requestSetPinValue(U32 value) {
  NUBO_ASSERT(state() == State::Ready);
  const U32 levels = polarizedPinValue(value);
  // A command may complete as it is enqueued. Were the pin Ready between two lines, it would
  // publish half the value, and its output machine would start the write all over again.
  isSplittingValue_ = true;
  for (const auto& line : gpio()) {
    line->requestSetPinValue(PinValue((levels >> line->bitNo().value()) & 1U));
  }
  isSplittingValue_ = false;
  // If every command completed during the loop, no line will report again, and this call alone
  // brings the pin out of Busy.
  handleGpioState();
}

}  // namespace Tarnwell::GPIO
