// Keeps the physical port of one downstream bridge bound to the bridge's logical port in the local
// partition, or unbound, as link control asks. The bridge driver owns it. It never gives up: a
// step that fails is logged, and the machine starts over a little later.
#pragma once

#include "chip/mrpc/Requester.h"
#include "chip/types/Ids.h"
#include "platform/loop/Clock.h"
#include "platform/runtime/Child.h"

namespace Tarnwell::PM853x {

class BridgeDriver;
class LtMonSm;

class PortBindSm : public Nubo::Node {
 public:
  /// portBoundElsewhere: the port belongs to another partition or logical port, or the bridge's
  /// logical port is taken by another physical port.
  NUBO_NESTED_ENUM(PortState, U8, (portUnknown, 0), (portBound, 1), (portBoundElsewhere, 2),
                   (portUnbound, 3), (portInProgress, 4));
  NUBO_NESTED_ENUM(State, U8, (portBindSmIdle, 0), (portBindSmWaitInfo, 1),
                   (portBindSmWaitLinkDown, 2), (portBindSmWaitLtMonFinish, 3),
                   (portBindSmWaitUnbind, 4), (portBindSmWaitBind, 5),
                   (portBindSmWaitInProgress, 6), (portBindSmFailed, 7));

  explicit PortBindSm(BridgeDriver* bridgeDriver);
  ~PortBindSm() override;
  NUBO_CREATOR(PortBindSm);

  /// The bridge's. Whoever holds a machine whose bridge has gone may still ask for it.
  const Nubo::String& name() const { return name_; }
  State state() const { return state_; }

  /// The binding as last learnt from the firmware.
  NUBO_HANDLED_ATTRIBUTE(PortState, portState, handlePortState, PortState::portUnknown);

  /// One step, to be run whenever the target may have changed. A machine that is waiting looks at
  /// the target again when its wait is over.
  void handleState();

 private:
  /// portUnknown: leave the port alone.
  PortState targetState() const;

  void stateIs(State state);
  void handleIdle(PortState target);
  void handlePortState();
  void handleTimer();
  void waitLinkDown();
  void handleLtMonState();

  void requestPortInfo();
  void requestPortBind();
  void requestPortUnbind(Microsemi::PartId partId, Microsemi::LogPortId logPortId);
  void send(const Nubo::Ptr<Microsemi::MRPC::Request>& request, State waitState);

  void handleCompletion();
  void handlePortInfoCompletion();
  void handlePortBindCompletion();
  void handlePortUnbindCompletion();

  void settle(PortState learnt);
  void evict(Microsemi::PartId partId, Microsemi::LogPortId logPortId);
  void confirmChange();
  void failRequest();
  void fail();

  BridgeDriver* bridgeDriver_;
  Nubo::String name_;
  State state_ = State::portBindSmIdle;
  Oxel::Timer timer_{this, &PortBindSm::handleTimer};
  Seconds linkDownTimeout_ = Oxel::never;
  Microsemi::MRPC::Requester requester_{this, &PortBindSm::handleCompletion};
  Nubo::Child<LtMonSm> ltMonSm_{this};
  Nubo::Subscription ltMonStateChanged_;

  // The binds and unbinds answered since the machine last paused or was given another target.
  unsigned changesInARow_ = 0;
  PortState lastTarget_ = PortState::portUnknown;
};

}  // namespace Tarnwell::PM853x
