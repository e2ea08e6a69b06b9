/*
 * Drives one port's binding by comparing the binding last learnt from the firmware, portState,
 * with the one wanted, targetState(). handleState() is the single step; it also runs at each
 * change of state_, so a return to idle at once looks for the next thing to do, until the two
 * agree. An unknown binding is queried, and so is the outcome of a bind or unbind that the
 * firmware accepted. Giving up the bridge's own port first waits for the link to go down and the
 * monitor to finish.
 */
#include "pm853x/PortBindSm.h"

#include "agent/Trace.h"
#include "chip/mrpc/Driver.h"
#include "chip/mrpc/commands/PortPart.h"
#include "pm853x/BridgeDriver.h"
#include "pm853x/Log.h"
#include "pm853x/LtMonSm.h"
#include "pm853x/SwitchDriver.h"

namespace Tarnwell::PM853x {
namespace {

namespace MRPC = Microsemi::MRPC;
using enum PortBindSm::PortState;
using enum PortBindSm::State;
using enum MRPC::PortPartP2PResult;

constexpr Nubo::Duration linkDownDeadline = 5.0;
constexpr Nubo::Duration linkDownRecheck = 0.01;
constexpr Nubo::Duration inProgressRepoll = 0.375;
constexpr Nubo::Duration retryDelay = 5.0;

// The longest road takes four binds and unbinds. A firmware that accepts them to no effect would
// otherwise be sent the same commands for ever, without a pause and without a word to the operator.
constexpr unsigned maxChangesInARow = 8;

/// Whether the firmware ran the command and returned `result`.
bool answered(const MRPC::Completion& completion, MRPC::PortPartP2PResult result) {
  return completion.status() == MRPC::Status::MRPC_STAT_DONE &&
         completion.result() == Nubo::toBits(result);
}

}  // namespace

PortBindSm::PortBindSm(BridgeDriver* bridgeDriver)
    : bridgeDriver_(bridgeDriver), name_(bridgeDriver->name()) {
  handleState();
  timer_.notifierIs(Oxel::ActivityFacility::clock());
}

// Defined here, where LtMonSm is a complete type; the header only forward-declares it for the
// ltMonSm_ member.
PortBindSm::~PortBindSm() = default;

// A switchover outranks link control: with linkControlEnable, the target is portBound while the
// switchover is in WaitForPortMigration and portUnknown in its other states. It is worked out
// afresh at each call, and nothing is cached.
PortBindSm::PortState PortBindSm::targetState() const {
  if (const auto& switchover = bridgeDriver_->switchDriver()->switchoverSm()) {
    TRACE(7, "switchoverSm::state {}", switchover->state());
    if (switchover->state() != SSO::SwitchoverSmBase::State::WaitForPortMigration) {
      return portUnknown;
    }
  }
  TRACE(7, "bridgeDriver::linkControl {}", bridgeDriver_->linkControl());
  switch (bridgeDriver_->linkControl()) {
    case BridgeDriver::LinkControl::linkControlDisable: return portUnbound;
    case BridgeDriver::LinkControl::linkControlEnable: return portBound;
    default: return portUnknown;
  }
}

// A change runs handleState() inside this call, and that may change the state again: when
// stateIs(portBindSmIdle) returns, the machine may already be in portBindSmWaitBind. Callers
// therefore make it their last step, or expect this.
void PortBindSm::stateIs(State state) {
  if (std::exchange(state_, state) != state) handleState();
}

void PortBindSm::handleState() {
  if (!hasNotificationActive()) return;
  const auto target = targetState();
  TRACE(7, "{} state {} portState {} targetState {}", name(), state_, portState(), target);
  if (std::exchange(lastTarget_, target) != target) changesInARow_ = 0;

  if (state_ == portBindSmIdle) return handleIdle(target);
  if (state_ != portBindSmWaitLinkDown) return;
  if (target == portUnbound) return waitLinkDown();
  linkDownTimeout_ = Oxel::never;
  timer_.disarm();
  stateIs(portBindSmIdle);
}

void PortBindSm::handleIdle(PortState target) {
  switch (portState()) {
    case portUnknown: requestPortInfo(); break;
    case portBound:
      if (target != portUnbound) break;
      // Set before the state: stateIs() runs waitLinkDown() at once, and with the deadline still
      // at never, a link that stays active would be waited for without end.
      linkDownTimeout_ = Oxel::System::currentTime() + linkDownDeadline;
      stateIs(portBindSmWaitLinkDown);
      break;
    case portBoundElsewhere:
      if (target != portUnknown) requestPortInfo();
      break;
    case portUnbound:
      if (target == portBound) requestPortBind();
      break;
    case portInProgress: break;  // Never while idle.
  }
}

void PortBindSm::handleTimer() {
  TRACE(7, "{} state {}", name(), state_);
  changesInARow_ = 0;
  switch (state_) {
    case portBindSmWaitInProgress: return requestPortInfo();
    case portBindSmFailed: return stateIs(portBindSmIdle);
    // By way of the target, which changes unannounced when a switchover is called off.
    case portBindSmWaitLinkDown: return handleState();
    default: return;
  }
}

// Runs on entering portBindSmWaitLinkDown and again at each recheck, 10 ms apart, so it disables
// the link each time. A link that is still active at the deadline ends in fail(), not in an
// unbind.
void PortBindSm::waitLinkDown() {
  if (!bridgeDriver_->linkDisable()) {
    fail();
    return bridgeDriver_->handleLinkControl();
  }
  const bool linkActive = bridgeDriver_->linkActive();
  if (linkActive && Oxel::System::currentTime() < linkDownTimeout_) {
    return timer_.armIn(linkDownRecheck);
  }
  linkDownTimeout_ = Oxel::never;
  // portState stays portBound here, unlike in failRequest(), so the retry sends no query: if the
  // port is still to be unbound, it starts a new link-down wait with a fresh deadline.
  if (linkActive) return fail();
  if (!ltMonSm_) return requestPortUnbind(bridgeDriver_->partId(), bridgeDriver_->logPortId());
  // Enter the wait state first: a failed monitor finishes inside startFinish().
  stateIs(portBindSmWaitLtMonFinish);
  ltMonSm_->startFinish();
}

void PortBindSm::handlePortState() {
  TRACE(7, "{} portState {}", name(), portState());
  if (portState() != portBound || ltMonSm_) return;
  ltMonSm_ = LtMonSm::LtMonSmIs(bridgeDriver_);
  ltMonStateChanged_ = ltMonSm_->stateChanged().subscriberAdd(this, &PortBindSm::handleLtMonState);
}

void PortBindSm::handleLtMonState() {
  if (state_ != portBindSmWaitLtMonFinish) return;
  TRACE(7, "{} ltMonSm::state {}", name(), ltMonSm_->state());
  if (ltMonSm_->state() != LtMonSm::State::ltMonFinished) return;
  ltMonStateChanged_.reset();
  // The finished monitor has to go: handlePortState() makes a new one only when there is none, so
  // the next binding would otherwise go unlogged.
  ltMonSm_.reset();
  requestPortUnbind(bridgeDriver_->partId(), bridgeDriver_->logPortId());
}

void PortBindSm::requestPortInfo() {
  const auto port = bridgeDriver_->phyPortId();
  TRACE(7, "{} phyPortId {}", name(), port);
  send(MRPC::portInfoRequestFactory(static_cast<U8>(port.value())), portBindSmWaitInfo);
}

void PortBindSm::requestPortBind() {
  const auto& bridge = *bridgeDriver_;
  TRACE(7, "{} partId {} logPortId {} phyPort {}", name(), bridge.partId(), bridge.logPortId(),
        bridge.phyPortId());
  send(MRPC::portBindRequestFactory(bridge.partId(), bridge.logPortId(), bridge.phyPortId()),
       portBindSmWaitBind);
}

// The ids are passed in because evict() may name another partition or logical port than the
// bridge's own.
void PortBindSm::requestPortUnbind(Microsemi::PartId partId, Microsemi::LogPortId logPortId) {
  TRACE(7, "{} partId {} logPortId {}", name(), partId, logPortId);
  send(MRPC::portUnbindRequestFactory(partId, logPortId,
                                      MRPC::PortUnbindOption::PortUnbindSurpriseRemove),
       portBindSmWaitUnbind);
}

void PortBindSm::send(const Nubo::Ptr<MRPC::Request>& request, State waitState) {
  if (!hasNotificationActive()) return;  // Removed by somebody who heard of the port's state.
  requester_.follow(request);
  stateIs(waitState);
  bridgeDriver_->switchDriver()->mrpcDriver()->rqEnq(request);
}

void PortBindSm::handleCompletion() {
  // Queries are not counted. Eight answers to binds and unbinds are handled; the ninth is taken as
  // a failure whatever it says, and the pause that follows lets handleTimer() set the count back
  // to zero.
  if (state_ != portBindSmWaitInfo && ++changesInARow_ > maxChangesInARow) {
    TRACE(0, "{} the port's binding does not settle", name());
    return failRequest();
  }
  switch (state_) {
    case portBindSmWaitInfo: return handlePortInfoCompletion();
    case portBindSmWaitBind: return handlePortBindCompletion();
    case portBindSmWaitUnbind: return handlePortUnbindCompletion();
    default: NUBO_ASSERT_TEXT(false, "a completion outside the wait states");
  }
}

void PortBindSm::handlePortInfoCompletion() {
  using Binding = MRPC::PortBindingInfo;
  const auto& bridge = *bridgeDriver_;
  const auto request = requester_.reqAs<MRPC::PortInfoRequest>();
  TRACE(7, "{} status {} result {}", name(), requester_.completion().status(), request->result());
  if (!requester_.succeeded()) return failRequest();
  const auto info = request->output()->portInfoGet(bridge.phyPortId());
  if (!info) return failRequest();

  const auto binding = info->bindingInfo;
  TRACE(7, "{} phyPortId {} partId {} (want {}) logPortId {} (want {}) {} {}", name(),
        info->phyPortId, info->partId, bridge.partId(), info->logPortId, bridge.logPortId(),
        binding.portState(), binding.portOpState());
  // Tested before the binding itself: while an operation is running, neither portBound nor
  // portUnbound is concluded from the answer.
  if (binding.portOpState() == Binding::PortOpState::PortOpInProgress) {
    portStateIs(portInProgress);
    timer_.armIn(inProgressRepoll);
    return stateIs(portBindSmWaitInProgress);
  }
  if (binding.portState() == Binding::PortState::PortUnbound) return settle(portUnbound);
  if (binding.portState() != Binding::PortState::PortBound) return failRequest();
  // If partition 0 and logical port 2 are wanted, an answer of partition 0 and port 3 is logged
  // and then evicted; an answer of partition 1 is evicted without the message.
  if (info->partId == bridge.partId()) {
    if (info->logPortId == bridge.logPortId()) return settle(portBound);
    Oxel::log(portBoundUnexpectedly, bridge.phyPortId(), info->partId, info->logPortId);
  }
  evict(info->partId, info->logPortId);
}

void PortBindSm::handlePortBindCompletion() {
  const auto& completion = requester_.completion();
  TRACE(7, "{} status {} result {}", name(), completion.status(),
        requester_.reqAs<MRPC::PortBindRequest>()->result());
  // The obstacle is the bridge's own logical port, held by another physical port, so that is what
  // gets unbound. The query that follows leads to a new bind if this port is still free and
  // wanted.
  if (answered(completion, PortPartP2PLogPortAlreadyBound)) {
    return evict(bridgeDriver_->partId(), bridgeDriver_->logPortId());
  }
  confirmChange();
}

void PortBindSm::handlePortUnbindCompletion() {
  const auto& completion = requester_.completion();
  const auto request = requester_.reqAs<MRPC::PortUnbindRequest>();
  TRACE(7, "{} portUnbindReq::logPortId {} status {} result {}", name(), request->logPortId(),
        completion.status(), request->result());
  if (portState() == portBoundElsewhere &&
      answered(completion, PortPartP2PLogPortNotBoundToPhyPort)) {
    return settle(portUnbound);  // The foreign binding has gone already.
  }
  confirmChange();
}

void PortBindSm::settle(PortState learnt) {
  // The learnt state goes first: going idle runs handleIdle(), which would otherwise act on the
  // old one and, at portUnknown, send a needless query.
  portStateIs(learnt);
  stateIs(portBindSmIdle);
}

// Removes a binding that is in the way, unless the port is to be left alone.
void PortBindSm::evict(Microsemi::PartId partId, Microsemi::LogPortId logPortId) {
  portStateIs(portBoundElsewhere);  // First: a switchover may answer by setting the target.
  // The machine rests in idle with portBoundElsewhere until a handleState() call finds a definite
  // target; handleIdle() then queries the port afresh.
  if (targetState() == portUnknown) return stateIs(portBindSmIdle);
  requestPortUnbind(partId, logPortId);
}

// Success means only that the firmware has begun the bind or unbind.
void PortBindSm::confirmChange() {
  if (!requester_.succeeded()) return failRequest();
  portStateIs(portInProgress);
  requestPortInfo();
}

// Even a command that timed out may yet take effect, so the retry begins by asking.
void PortBindSm::failRequest() {
  portStateIs(portUnknown);
  fail();
}

void PortBindSm::fail() {
  // Logged before the state changes, so that state_ still names the step that failed.
  Oxel::log(portBindFailure, name(), bridgeDriver_->hwBrConfig()->slotName(), state_,
            targetState());
  timer_.armIn(retryDelay);
  stateIs(portBindSmFailed);
}

}  // namespace Tarnwell::PM853x
