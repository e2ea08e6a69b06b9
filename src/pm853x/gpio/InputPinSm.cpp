/*
 * Sits between the poller and one input pin. A pin that becomes ready is announced to the poller,
 * and each polled reply is copied into the pin's lines, after which the pin publishes them as one
 * value.
 */
#include "pm853x/gpio/InputPinSm.h"

#include "chip/mrpc/commands/Gpio.h"
#include "pm853x/gpio/PollSm.h"
#include "pm853x/gpio/Trace.h"

namespace Tarnwell::GPIO {

InputPinSm::InputPinSm(Nubo::Ptr<PinSm> pinSm, PollSm* pollSm)
    : pinSm_(std::move(pinSm)), pollSm_(pollSm) {
  pinStateChanged_ = pinSm_->stateChanged().subscriberAdd(this, &InputPinSm::handlePinState);
}

void InputPinSm::handlePinState() {
  TRACE(7, "{} {} pinSm::state {}", name(), pinName(), pinSm_->state());
  if (isReady()) pollSm_->handlePin(name());
}

void InputPinSm::setPinStatus(const Microsemi::MRPC::GpioAllPinStatus& status) {
  NUBO_ASSERT(isReady());
  // The lines never change, so the ones left out change only with the count.
  const bool countChanged = std::exchange(pinCount_, status.pinCount()) != status.pinCount();
  for (const auto& line : pinSm_->gpio()) {
    // Pin numbers count from 0: with a pinCount of 8, pins 0 to 7 are covered and pin 8 is
    // skipped.
    if (line->msPinId().value() >= status.pinCount()) {
      if (countChanged) {
        TRACE(0, "{} {} bitNo {} not polled: msPinId {} >= pinCount {}", name(), pinName(),
              line->bitNo(), line->msPinId(), status.pinCount());
      }
      continue;
    }
    const auto value = status.pinValue(line->msPinId());
    TRACE(9, "{} {} bitNo {} pinValue {} -> {}", name(), pinName(), line->bitNo(), line->pinValue(),
          value);
    line->pinValueIs(value);
  }
  // Storing a level changes no line's state, so the PinSm hears nothing of it and must be told to
  // publish.
  pinSm_->updatePinStatus();
}

}  // namespace Tarnwell::GPIO
