// Follows the binding of the port above one non-transparent device for the switchover machine,
// which owns it.
#pragma once

#include "pm853x/PortBindSm.h"
#include "sso/SwitchoverSm.h"

namespace Tarnwell::SSO {

class SwitchoverSm::PortStateSm : public Nubo::Node {
 public:
  /// PortReady: bound to the peer, as it should be before the move. PortFailed: unbound, or ours
  /// too early.
  NUBO_NESTED_ENUM(State, U8, (PortUnknown, 0), (PortReady, 1), (PortMigrated, 2), (PortFailed, 3));

  /// The binding machine is not held. When it goes with its bridge, the state stays as it is.
  PortStateSm(Nubo::String ntdName, const PM853x::PortBindSm* portBindSm,
              SwitchoverSm* switchoverSm);
  NUBO_CREATOR(PortStateSm);

  State state() const { return state_; }

 private:
  void handleBindingState(const PM853x::PortBindSm& portBindSm);
  void stateIs(State state);

  Nubo::String ntdName_;
  SwitchoverSm* switchoverSm_;
  State state_ = State::PortUnknown;
  Nubo::Subscription portStateChanged_;
};

}  // namespace Tarnwell::SSO
