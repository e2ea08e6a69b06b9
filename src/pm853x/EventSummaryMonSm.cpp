/*
 * Runs an endless round of query, report and wait for one switch. requestQuery queues the request,
 * its completion clears and reports the events, and the timer starts the next round. A failed
 * query goes through EventSummaryFailed back to EventSummaryInitializing, whose handler asks
 * again. startFinish sets finishing_, which makes the next successful completion the last instead
 * of arming the timer.
 */
#include "pm853x/EventSummaryMonSm.h"

#include "agent/Agent.h"
#include "agent/Trace.h"
#include "chip/gas/EventsRegs.h"
#include "chip/mrpc/Driver.h"
#include "chip/mrpc/commands/EventsQuery.h"
#include "pm853x/Log.h"
#include "pm853x/SwitchDriver.h"

namespace Tarnwell::PM853x {
namespace {

namespace EventsQuery = Microsemi::MRPC::EventsQuery;
using Hardware::PcieSwitch::BridgeConfig;
using enum EventSummaryMonSm::State;

// Counted from the end of one query to the start of the next, so a round takes this long plus the
// query itself.
constexpr Nubo::Duration pollInterval = 1.0;
constexpr Nubo::Duration retryDelay = 1.0;

// What a port that cannot be read shows.
constexpr U32 unreadable = 0xFFFFFFFF;

/// The last bridge that lists `port`, or null.
Nubo::Ptr<const BridgeConfig> bridgeAt(const Hardware::PcieSwitch::PcieSwitchConfig& config,
                                       Microsemi::PhyPortId port) {
  if (!port.isValid()) return nullptr;
  Nubo::Ptr<const BridgeConfig> found;
  for (const auto& [name, bridge] : config.bridge()) {
    if (bridge->upstreamPortHas(static_cast<U8>(port.value()))) found = bridge;
  }
  return found;
}

}  // namespace

EventSummaryMonSm::EventSummaryMonSm(const SwitchDriver* switchDriver)
    : switchDriver_(switchDriver) {
  // The first query is sent from here, since the machine starts out in EventSummaryInitializing
  // without a change of state.
  handleState();
  timer_.notifierIs(Oxel::ActivityFacility::clock());
}

const Nubo::String& EventSummaryMonSm::name() const { return switchDriver_->name(); }

void EventSummaryMonSm::handleState() {
  TRACE(4, "{} state {} finishing {}", name(), state(), finishing_);
  if (state() == EventSummaryInitializing) requestQuery();
}

void EventSummaryMonSm::handleTimer() {
  TRACE(4, "{} state {}", name(), state());
  if (state() == EventSummaryPollWait) return requestQuery();
  // Asks again by way of the state handler. In a state other than these two a timer has nothing to
  // do.
  if (state() == EventSummaryFailed) stateIs(EventSummaryInitializing);
}

void EventSummaryMonSm::startFinish() {
  finishing_ = true;
  timer_.disarm();
  // Waiting for the next poll, the machine asks at once. With a query under way, that one serves
  // as the last, and its completion finishes the machine. If the last query fails, it is repeated
  // after retryDelay, since finishing_ stays set.
  if (state() == EventSummaryPollWait) return requestQuery();
  if (state() != EventSummaryQueryWait) stateIs(EventSummaryFinished);
}

// With its error status, or with a result: a failure, or an output that makes no sense, is an
// answer too.
bool EventSummaryMonSm::answered() const {
  namespace MRPC = Microsemi::MRPC;
  // Before the first request there is no completion to look at.
  if (!requester_.req()) return false;
  const auto& completion = requester_.completion();
  return completion.status() == MRPC::Status::MRPC_STAT_ERROR ||
         (completion.isFinished() && completion.result() != MRPC::Completion::noResult);
}

void EventSummaryMonSm::requestQuery() {
  TRACE(4, "{} state {}", name(), state());
  const auto request = requester_.follow(EventsQuery::requestFactory());
  // The state changes before the request is queued, so that a completion finds
  // EventSummaryQueryWait, and the state it sets is not overwritten here, even if it came from
  // within rqEnq.
  stateIs(EventSummaryQueryWait);
  switchDriver_->mrpcDriver()->rqEnq(request);
}

void EventSummaryMonSm::handleQueryCompletion() {
  TRACE(4, "{} state {} status {} result {}", name(), state(), requester_.completion().status(),
        requester_.completion().result());
  // Leaves before a clear is requested, as the events of this round have not been read.
  if (!requester_.succeeded()) return fail();

  auto& eventsRegs = switchDriver_->eventsRegs();
  // This asks about the clear of the round before, so it must come ahead of the new request. If
  // that clear is still outstanding, the output may hold events already reported; they are
  // reported again all the same.
  if (!eventsRegs.haveEventsBeenCleared()) {
    TRACE(0, "Global Events were not cleared in switch {}. Detected events could be duplicate.",
          name());
  }
  eventsRegs.reqClearAllEvents();

  const auto output = requester_.reqAs<EventsQuery::Request>()->output();
  for (const auto& [port, info] : output->portInfo()) {
    handlePortEvents(port, info.eventSummary.value());
  }
  if (finishing_) return stateIs(EventSummaryFinished);
  pollWait();
}

void EventSummaryMonSm::pollWait() {
  timer_.armIn(pollInterval);
  stateIs(EventSummaryPollWait);
}

void EventSummaryMonSm::fail() {
  timer_.armIn(retryDelay);
  stateIs(EventSummaryFailed);
}

void EventSummaryMonSm::handlePortEvents(Microsemi::PhyPortId port, U32 events) const {
  const auto bridge = bridgeAt(*switchDriver_->hwSwConfig(), port);
  // A port with events shows at level 0, a quiet one only at level 9. An unreadable port is traced
  // here too, before it is passed over.
  TRACE(events != 0 ? 0 : 9, "phyPortId {:#x} events {:#x} hwBrConfig {} hwBrConfig::slotName '{}'",
        static_cast<U8>(port.value()), events, bool(bridge), bridge ? bridge->slotName() : "");
  // All ones would otherwise read as every event at once, credit timeout included, and could have
  // a slot power-cycled for no reason.
  if (events == unreadable) return;

  const auto where =
      bridge ? fmt::format("bridge {} connected to {}", bridge->name(), bridge->slotName())
             : fmt::format("phyPortId {}", port);
  const auto report = [&](bool pending, std::string_view event) {
    if (pending) TRACE(0, "{} event detected on switch {}, {}", event, name(), where);
  };
  const EventsQuery::PortInfo::EventSummary summary(events);
  report(summary.aerInP2p(), "AER in P2P");
  report(summary.downstreamPortContainment(), "Downstream Port Containment");
  report(summary.completionTimeoutSynthesis(), "Completion Timeout Synthesis");
  report(summary.hotplug(), "Hotplug");
  report(summary.internalErrorReport(), "Internal Error Report");
  report(summary.thresholdReach(), "Threshold Reach");
  report(summary.powerManagement(), "Power Management");
  report(summary.tlpThrottling(), "TLP Throttling");
  report(summary.forceSpeed(), "Force Speed");
  // Unlike its neighbours, this event raises an operator message and may lead to action.
  if (summary.creditTimeout()) handleCreditTimeout(port, bridge.get());
  report(summary.linkStateChange(), "Link State Change");
}

void EventSummaryMonSm::handleCreditTimeout(Microsemi::PhyPortId port,
                                            const BridgeConfig* bridge) const {
  // Logged first, whatever follows: for a port that no bridge lists, without the power-cycle
  // option, or on a supervisor that is not active, the message is all that happens.
  Oxel::log(egressCreditTimeout, name(), port);
  if (!bridge || !switchDriver_->hwSwConfig()->powerCycleOnCreditTimeout()) return;

  const auto& agent = switchDriver_->agent();
  const auto redundancy = agent.redundancyStatus();
  if (!redundancy || redundancy->mode() != Redundancy::RedundancyMode::active) return;
  TRACE(0, "Requesting power cycle of slot: {}", bridge->slotName());
  // The request is the current time, filed under the slot's name. Without a power fuse entity
  // nothing is requested, though the trace above has been written.
  if (const auto powerFuse = agent.powerFuse()) {
    powerFuse->powerCycleRequestedIs(bridge->slotName(), Oxel::System::currentTime());
  }
}

}  // namespace Tarnwell::PM853x
