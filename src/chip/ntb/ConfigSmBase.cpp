#include "chip/ntb/ConfigSmBase.h"

#include "chip/ntb/Trace.h"

namespace Microsemi::NTB {

using Code = PartCtrl::Op::Code;

ConfigSmBase::ConfigSmBase(Nubo::Ptr<PartCtrl> partCtrl) : partCtrl_(std::move(partCtrl)) {
  // With the target Init this first step cannot reach update(), which does not exist yet.
  clock_.notifierIs(Oxel::ActivityFacility::clock());
}

void ConfigSmBase::clockDel() {
  clockDetached_ = true;
  park();
}

void ConfigSmBase::reconfigure() {
  const Nubo::Ptr<ConfigSmBase> held(this);  // A follower of the first step may drop the machine.
  if (state() == State::Configured) lock();
  configure();
}

void ConfigSmBase::handleStateChange() {
  // In this order, so that Failed sees how long the state that failed had lasted.
  handleState();
  since_ = Oxel::System::currentTime();
}

void ConfigSmBase::handleState() {
  if (!partCtrl_) return;
  const auto ntState = partCtrl_->status().state();
  TRACE(7, "{} state {} ntState {} target {}", name(), state(), ntState, target());

  switch (state()) {
    case State::Init: return handleInit(ntState);
    case State::Resetting:
      return await(ntState, NtState::ResetInProgress, NtState::Normal, State::Reset);
    case State::Reset: return handleReset();
    case State::Locking:
      return await(ntState, NtState::LockInProgress, NtState::Locked, State::Locked);
    case State::Locked: return handleLocked();
    case State::Configuring:
      return await(ntState, NtState::ConfigureInProgress, NtState::Normal, State::Configured);
    case State::Configured: return handleConfigured();
    case State::Failed: return handleFailed();
  }
}

void ConfigSmBase::handleInit(NtState ntState) {
  // Nothing has been asked for yet, and an owner may make the machine long before it asks: a
  // partition that is not ready would be polled all that time. Setting a target takes the step.
  if (target() == State::Init) return park();
  if (ntState != NtState::Normal && ntState != NtState::Locked) return repoll();
  start(Code::Reset, State::Resetting);
}

void ConfigSmBase::handleReset() {
  if (target() != State::Locked && target() != State::Configured) return park();
  start(Code::Lock, State::Locking);
}

void ConfigSmBase::handleLocked() {
  if (target() == State::Reset) return start(Code::Reset, State::Resetting);
  if (target() != State::Configured) return park();
  if (!update()) return stateIs(State::Failed);
  start(Code::Configure, State::Configuring);
}

void ConfigSmBase::handleConfigured() {
  if (target() == State::Reset) return start(Code::Reset, State::Resetting);
  if (target() == State::Locked) return start(Code::Lock, State::Locking);
  park();
}

void ConfigSmBase::handleFailed() {
  if (!timedout()) return park();
  // The restart counts from now, not from when it returns: against a switch that ignores
  // operations it fails again within this call, and must then stay failed.
  since_ = Oxel::System::currentTime();
  stateIs(State::Init);
}

void ConfigSmBase::start(Code operation, State waiting) {
  partCtrl_->opIs(operation);
  stateIs(waiting);
}

void ConfigSmBase::await(NtState ntState, NtState inProgress, NtState done, State next) {
  if (ntState == inProgress) return repoll();
  stateIs(ntState == done ? next : State::Failed);
}

void ConfigSmBase::repoll() {
  if (!clockDetached_) clock_.armIn(pollint);
}

}  // namespace Microsemi::NTB
