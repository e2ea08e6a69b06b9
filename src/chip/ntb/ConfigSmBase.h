// Drives one partition's NT endpoint through reset, lock and configure, towards the target that its
// owner chooses. The endpoint can be programmed only while it is locked: a derived class does that
// in update().
//
//   Init -> Resetting -> Reset -> Locking -> Locked -> Configuring -> Configured
//
// A step runs on every change of state or target, from the clock while the switch is busy, and
// whenever the owner calls handleState().
#pragma once

#include "chip/ntb/NtbCfg.h"
#include "platform/loop/Clock.h"
#include "platform/runtime/Attribute.h"

namespace Microsemi::NTB {

class ConfigSmBase : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(State, U8, (Init, 0), (Resetting, 1), (Reset, 2), (Locking, 3), (Locked, 4),
                   (Configuring, 5), (Configured, 6), (Failed, 7));
  using OxelClock = Oxel::Timer;

  /// How long after the last change of state a failed machine may start again.
  static constexpr Nubo::Duration timeo = 2.0;
  static constexpr Nubo::Duration pollint = 0.0001;

  NUBO_HANDLED_ATTRIBUTE(State, state, handleStateChange, State::Init);
  NUBO_HANDLED_ATTRIBUTE(State, target, handleState, State::Init);

  /// A machine without a view takes no step.
  const Nubo::Ptr<PartCtrl>& partCtrl() const { return partCtrl_; }
  Nubo::String name() const { return partCtrl_ ? partCtrl_->name() : ""; }
  PartId localPartId() const { return partCtrl_ ? partCtrl_->partId() : PartId(); }
  Nubo::Ptr<NtInfo> info() const { return partCtrl_ ? partCtrl_->ntbCfg()->info() : nullptr; }

  /// The time of the last change of state.
  Seconds since() const { return since_; }
  bool timedout() const { return Oxel::System::currentTime() - since_ > timeo; }

  /// Null after clockDel(), from when only the owner's calls move the machine.
  const OxelClock* clock() const { return clockDetached_ ? nullptr : &clock_; }
  void clockDel();

  void reset() { targetIs(State::Reset); }
  void lock() { targetIs(State::Locked); }
  void configure() { targetIs(State::Configured); }
  /// Like configure(), but a partition that is configured is locked and programmed again.
  void reconfigure();

  void handleState();

 protected:
  explicit ConfigSmBase(Nubo::Ptr<PartCtrl> partCtrl);

  /// Programs the locked partition. False makes the machine fail.
  virtual bool update() = 0;

 private:
  using NtState = PartCtrl::Status::State;

  void handleStateChange();
  void handleInit(NtState ntState);
  void handleReset();
  void handleLocked();
  void handleConfigured();
  void handleFailed();

  void start(PartCtrl::Op::Code operation, State waiting);
  void await(NtState ntState, NtState inProgress, NtState done, State next);
  void repoll();
  void park() { clock_.disarm(); }

  Nubo::Ptr<PartCtrl> partCtrl_;
  Seconds since_ = 0;
  bool clockDetached_ = false;
  OxelClock clock_{this, &ConfigSmBase::handleState};
};

}  // namespace Microsemi::NTB
