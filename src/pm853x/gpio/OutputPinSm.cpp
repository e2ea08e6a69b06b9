#include "pm853x/gpio/OutputPinSm.h"

#include "pm853x/gpio/Trace.h"

namespace Tarnwell::GPIO {

OutputPinSm::OutputPinSm(Nubo::Ptr<PinSm> pinSm, Nubo::Ptr<const VarnPinConfig> pinConfig)
    : pinSm_(std::move(pinSm)), pinConfig_(std::move(pinConfig)) {
  pinStateChanged_ = pinSm_->stateChanged().subscriberAdd(this, &OutputPinSm::handlePinState);
  valueChanged_ = pinConfig_->valueChanged().subscriberAdd(this, &OutputPinSm::handlePinConfig);
  readyChanged_ = pinConfig_->readyChanged().subscriberAdd(this, &OutputPinSm::handlePinConfig);
  genIdChanged_ = pinConfig_->genIdChanged().subscriberAdd(this, &OutputPinSm::handlePinConfig);
  handlePinConfig();
}

void OutputPinSm::handlePinState() {
  TRACE(7, "{} {} pinSm::state {}", name(), pinName(), state());
  if (!pinSm_->isReady()) return;
  pinSm_->updatePinStatus();
  if (hasNotificationActive()) handlePinConfig();
}

void OutputPinSm::handlePinConfig() {
  const U32 value = pinConfig_->value();
  TRACE(7,
        "{} {} pinSm::state {} pinConfig::ready {} pinInit::genId {} pinConfig::genId {} "
        "pinConfig::value {:#x} pinStatus::value {:#x}",
        name(), pinName(), state(), pinConfig_->ready(), pinInit().genId(), pinConfig_->genId(),
        value, pinStatus().value());
  if (!pinSm_->isReady() || !pinSm_->isOutput()) return;
  if (!pinConfig_->ready() || pinInit().genId() != pinConfig_->genId()) return;
  if (value == VarnPinConfig::noValue) return;
  // Every write comes back here, so it must settle this comparison. Hence neither the bits that
  // have no line nor the status entity, which others can write, take part in it.
  if ((value & pinSm_->valueMask()) != pinSm_->publishedValue()) pinSm_->requestSetPinValue(value);
}

}  // namespace Tarnwell::GPIO
