// Samples all the input pins of a switch with one command a cycle, for as long as any of them is
// ready. The GpioDirSm owns one while it has input pins.
#pragma once

#include "pm853x/gpio/InputPinSm.h"

namespace Tarnwell::GPIO {

class PollSm : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(State, U8, (Idle, 0), (WaitPinStatus, 1), (PollWait, 2), (Failed, 3));

  explicit PollSm(GpioDirSm* gpioDirSm);
  NUBO_CREATOR(PollSm);

  State state() const { return state_; }

  /// From one reply to the next command. A change restarts a wait that is under way.
  NUBO_HANDLED_ATTRIBUTE(Nubo::Duration, pollInterval, handlePollInterval, 2.0);

  bool hasInputPins() const { return !inputPin_.empty(); }
  void inputPinIs(const Nubo::Ptr<PinSm>& pinSm);
  void inputPinDel(const Nubo::String& pin);

  /// Starts a cycle if none is running and that pin is ready.
  void handlePin(const Nubo::String& pin);

 private:
  const Nubo::String& name() const;

  void stateIs(State state);
  void handleState();
  void handlePin();
  void handlePollInterval();
  void handleTimer();

  void requestAllPinStatus();
  void handleAllPinStatusCompletion();
  void pollWait();
  void fail();

  GpioDirSm* gpioDirSm_;
  State state_ = State::Idle;
  Nubo::Children<Nubo::String, InputPinSm> inputPin_{this};
  Oxel::Timer timer_{this, &PollSm::handleTimer};
  Microsemi::MRPC::Requester requester_{this, &PollSm::handleAllPinStatusCompletion};
};

}  // namespace Tarnwell::GPIO
