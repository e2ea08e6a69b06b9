#include "sso/PortStateSm.h"

#include "sso/Trace.h"

namespace Tarnwell::SSO {

SwitchoverSm::PortStateSm::PortStateSm(Nubo::String ntdName, const PM853x::PortBindSm* portBindSm,
                                       SwitchoverSm* switchoverSm)
    : ntdName_(std::move(ntdName)),
      switchoverSm_(switchoverSm),
      portStateChanged_(portBindSm->portStateChanged().subscriberAdd(
          this, [this, portBindSm] { handleBindingState(*portBindSm); })) {}

void SwitchoverSm::PortStateSm::handleBindingState(const PM853x::PortBindSm& portBindSm) {
  using enum PM853x::PortBindSm::PortState;
  using enum SwitchoverSmBase::State;
  switch (portBindSm.portState()) {
    case portBoundElsewhere:
      if (switchoverSm_->state() == WaitForPortStatus) stateIs(State::PortReady);
      break;
    case portUnbound:
      if (switchoverSm_->state() != WaitForPortMigration) stateIs(State::PortFailed);
      break;
    case portBound:
      if (switchoverSm_->state() == WaitForPortStatus) stateIs(State::PortFailed);
      if (switchoverSm_->state() == WaitForPortMigration) stateIs(State::PortMigrated);
      break;
    case portUnknown:
    case portInProgress: break;
  }
  TRACE(7,
        "switchoverSm::state {} portBindSm::name {} portBindSm::portState {} ntdName {} state {}",
        switchoverSm_->state(), portBindSm.name(), portBindSm.portState(), ntdName_, state_);
}

void SwitchoverSm::PortStateSm::stateIs(State state) {
  if (std::exchange(state_, state) != state) switchoverSm_->handlePortState();
}

}  // namespace Tarnwell::SSO
