/*
 * Takes one line through a chain of switch commands: read the direction, read the polarity, read
 * the level, and then Ready. Each completion sends the next command, and the wait state tells
 * which reply is due. A failed command leads to Failed and, after a delay, back to Init and
 * through the whole chain. A wrong direction or polarity ends in Misconfigured, for which no retry
 * is armed. The PinSm is told of each state change and derives its own state from all its lines.
 */
#include "pm853x/gpio/GpioSm.h"

#include "agent/LogMessages.h"
#include "chip/mrpc/commands/Gpio.h"
#include "pm853x/gpio/GpioDirSm.h"
#include "pm853x/gpio/Trace.h"

namespace Tarnwell::GPIO {
namespace {

namespace MRPC = Microsemi::MRPC;
using Microsemi::GPIO::PinDirection;
using Microsemi::GPIO::PinPolarity;
using enum GpioSm::State;

constexpr Nubo::Duration retryDelay = 5.0;

// The first is bound so that the platform knows the message; nothing raises it.
Oxel::LogHandle gpioFailure = logHandleFor(logMessages.gpioFailure);
Oxel::LogHandle directionError = logHandleFor(logMessages.gpioDirectionError);
Oxel::LogHandle polarityError = logHandleFor(logMessages.gpioPolarityError);

/// The switch and the platform number their directions the opposite way round.
PinDirection switchDirection(VarnPinInit::Direction direction) {
  return direction == VarnPinInit::Direction::output ? PinDirection::Output : PinDirection::Input;
}

}  // namespace

GpioSm::GpioSm(U5 bitNo, PinId msPinId, PinSm* pinSm)
    : bitNo_(bitNo), msPinId_(msPinId), pinSm_(pinSm) {
  // Starts the chain: the state is still Init, so the direction request goes out from within the
  // constructor.
  handleState();
  timer_.notifierIs(Oxel::ActivityFacility::clock());
}

const VarnPinInit& GpioSm::pinInit() const { return *pinSm_->pinInit(); }

Nubo::String GpioSm::label() const {
  return fmt::format("{} {} bitNo {}", name(), pinName(), bitNo_);
}

// In Init the request moves the state on, so this handler runs again inside itself, and the PinSm
// hears of the later state first. That does no harm, as the PinSm reads the lines' current states
// and not the order of the calls.
void GpioSm::handleState() {
  TRACE(7, "{} pinInit::direction {} state {}", label(), pinSm_->direction(), state());
  if (state() == Init) requestDirectionConfig();
  pinSm_->handleGpioState();
}

void GpioSm::handleTimer() {
  TRACE(5, "{} state {}", label(), state());
  // Entering Init is all the retry needs, because handleState sends the first request from there.
  if (state() == Failed) stateIs(Init);
}

// A write that has timed out may yet take effect. The retry queues up behind it, and so reads back
// whatever it did.
void GpioSm::fail() {
  TRACE(0, "{} failed", label());
  timer_.armIn(retryDelay);
  stateIs(Failed);
}

// The order matters, because a command may complete as it is enqueued. By then the requester must
// follow the request, and the state must already name the reply that handleCompletion is to
// expect.
void GpioSm::send(const Nubo::Ptr<MRPC::Request>& request, State waitState) {
  requester_.follow(request);
  stateIs(waitState);
  pinSm_->gpioDirSm()->mrpcDriver()->rqEnq(request);
}

void GpioSm::requestDirectionConfig() {
  TRACE(2, "{} state {} msPinId {} pinInit::direction {}", label(), state(), msPinId_,
        pinSm_->direction());
  send(MRPC::gpioGetPinDirectionRequestFactory(msPinId_), WaitDirectionConfig);
}

void GpioSm::requestPolarityConfig() {
  TRACE(2, "{} state {} msPinId {} pinInit::activeType {}", label(), state(), msPinId_,
        pinInit().activeType());
  send(MRPC::gpioGetPinPolarityRequestFactory(msPinId_), WaitPolarityConfig);
}

// The last step of the chain. For an output pin it also finds the level that the line already has,
// so its output machine writes only if that differs from the wanted value.
void GpioSm::requestGetPinValue() {
  send(MRPC::gpioGetPinValueRequestFactory(msPinId_), WaitGetPinValue);
}

// Takes the raw level for this line; the PinSm has already applied the pin's polarity.
void GpioSm::requestSetPinValue(PinValue value) {
  NUBO_ASSERT(pinSm_->direction() == VarnPinInit::Direction::output);
  send(MRPC::gpioSetPinValueRequestFactory(msPinId_, value), WaitSetPinValue);
}

void GpioSm::handleCompletion() {
  const auto status = requester_.completion().status();
  TRACE(9, "{} state {} status {}", label(), state(), status);
  TRACE(requester_.succeeded() ? 5 : 0, "{} state {} status {} result {}", label(), state(), status,
        requester_.reqAs<MRPC::GpioRequest>()->result());
  // On failure the request is dropped at once. On success it is kept, because the handlers below
  // still read the reply from it.
  if (!requester_.succeeded()) {
    requester_.reset();
    return fail();
  }

  switch (state()) {
    case WaitDirectionConfig: return handleDirectionConfigCompletion();
    case WaitPolarityConfig: return handlePolarityConfigCompletion();
    case WaitGetPinValue: return handleGetPinValueCompletion();
    case WaitSetPinValue: return handleSetPinValueCompletion();
    default: NUBO_ASSERT_TEXT(false, "a completion outside the wait states");
  }
}

void GpioSm::handleDirectionConfigCompletion() {
  const auto direction = requester_.reqAs<MRPC::GpioGetPinDirectionRequest>()->pinDirection();
  if (direction == switchDirection(pinSm_->direction())) {
    TRACE(2, "{} ok direction {}", label(), direction);
    return requestPolarityConfig();
  }
  TRACE(0, "{} fail direction {}", label(), direction);
  Oxel::log(directionError, name(), pinName(), msPinId_, direction, pinSm_->direction());
  stateIs(Misconfigured);
}

void GpioSm::handlePolarityConfigCompletion() {
  // An active-low pin is inverted by its PinSm, so the switch must never invert.
  const auto polarity = requester_.reqAs<MRPC::GpioGetPinPolarityRequest>()->pinPolarity();
  // Two inversions would cancel out: an active-low pin at level 0 is published as 1, but if the
  // switch had already turned that 0 into 1, the pin would publish 0.
  if (polarity == PinPolarity::NonInverted) {
    TRACE(2, "{} ok polarity {}", label(), polarity);
    return requestGetPinValue();
  }
  TRACE(0, "{} fail polarity {}", label(), polarity);
  Oxel::log(polarityError, name(), pinName(), msPinId_, polarity, pinInit().activeType());
  stateIs(Misconfigured);
}

void GpioSm::handleGetPinValueCompletion() {
  finishWith(requester_.reqAs<MRPC::GpioGetPinValueRequest>()->pinValue());
}

// No read follows a write; the level kept is the one that the set request carries.
void GpioSm::handleSetPinValueCompletion() {
  finishWith(requester_.reqAs<MRPC::GpioSetPinValueRequest>()->pinValue());
}

// The reset must precede Ready: that state can make the output machine send a write at once
// through this same requester, and a later reset would drop it. The level must be stored first
// too, because the PinSm gathers the levels as it becomes Ready.
void GpioSm::finishWith(PinValue value) {
  requester_.reset();
  pinValue_ = value;
  stateIs(Ready);
}

}  // namespace Tarnwell::GPIO
