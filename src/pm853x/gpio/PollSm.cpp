/*
 * Polls in a cycle of states. A ready input pin takes it from Idle to WaitPinStatus, where one
 * command is under way for all the pins. The reply goes to each pin that is ready, and the timer
 * then leads through PollWait, or through Failed after an error, back to Idle. Entering Idle looks
 * for a ready pin again, so the cycle sustains itself and rests in Idle when there is none.
 */
#include "pm853x/gpio/PollSm.h"

#include "chip/mrpc/commands/Gpio.h"
#include "pm853x/gpio/GpioDirSm.h"
#include "pm853x/gpio/Trace.h"

namespace Tarnwell::GPIO {
namespace {

namespace MRPC = Microsemi::MRPC;
using enum PollSm::State;

constexpr Nubo::Duration retryDelay = 5.0;

}  // namespace

PollSm::PollSm(GpioDirSm* gpioDirSm) : gpioDirSm_(gpioDirSm) {
  timer_.notifierIs(Oxel::ActivityFacility::clock());
}

const Nubo::String& PollSm::name() const { return gpioDirSm_->name(); }

void PollSm::inputPinIs(const Nubo::Ptr<PinSm>& pinSm) {
  const auto input = inputPin_.find(pinSm->name());
  // Another PinSm under a known name replaces the entry; the same one keeps its InputPinSm.
  if (!input || input->pinSm() != pinSm) {
    inputPin_.insert(pinSm->name(), InputPinSm::InputPinSmIs(pinSm, this));
  }
  handlePin(pinSm->name());
}

void PollSm::inputPinDel(const Nubo::String& pin) {
  inputPin_.remove(pin);
  handlePin(pin);
}

void PollSm::stateIs(State state) {
  if (std::exchange(state_, state) != state) handleState();
}

void PollSm::handleState() {
  TRACE(7, "{} state {}", name(), state_);
  if (state_ == Idle) handlePin();
}

void PollSm::handlePin() {
  for (const auto& input : inputPin_.snapshot()) {
    if (state_ != Idle) return;
    handlePin(input->name());
  }
}

void PollSm::handlePin(const Nubo::String& pin) {
  const auto input = inputPin_.find(pin);
  TRACE(7, "{} state {} {} pinSm::state {}", name(), state_, pin,
        input ? stringValue(input->pinSm()->state()) : "-");
  if (input && input->isReady() && state_ == Idle) requestAllPinStatus();
}

void PollSm::handlePollInterval() {
  // In WaitPinStatus the new value is picked up by the coming pollWait; a wait in Failed keeps its
  // retryDelay.
  if (state_ == PollWait) timer_.armIn(pollInterval());
}

void PollSm::handleTimer() {
  TRACE(8, "{} state {}", name(), state_);
  stateIs(Idle);
}

void PollSm::requestAllPinStatus() {
  NUBO_ASSERT(state_ == Idle);
  const auto request = requester_.follow(MRPC::gpioGetAllPinStatusRequestFactory());
  // Leaving Idle before the command is enqueued keeps a pin that turns ready meanwhile from
  // starting a second one.
  stateIs(WaitPinStatus);
  gpioDirSm_->mrpcDriver()->rqEnq(request);
}

void PollSm::handleAllPinStatusCompletion() {
  const auto request = requester_.reqAs<MRPC::GpioGetAllPinStatusRequest>();
  TRACE(requester_.succeeded() ? 7 : 0, "{} status {} result {}", name(),
        requester_.completion().status(), request->result());
  if (!requester_.succeeded()) return fail();

  // Whoever hears of one pin's new status may remove another pin, hence the snapshot and the check
  // at each turn.
  for (const auto& input : inputPin_.snapshot()) {
    if (input->isReady()) input->setPinStatus(*request->output());
  }
  pollWait();
}

void PollSm::pollWait() {
  TRACE(8, "{} pollInterval {}", name(), pollInterval());
  timer_.armIn(pollInterval());
  stateIs(PollWait);
}

void PollSm::fail() {
  TRACE(0, "{} poll failed", name());
  timer_.armIn(retryDelay);
  stateIs(Failed);
}

}  // namespace Tarnwell::GPIO
