/*
 * Runs the firmware's link-training logger for one port as a chain of commands, one outstanding at
 * a time: configure, reset, set the mode, read the link's status, read the log's status. Entries
 * that the last step reports are dumped into the fast trace, and the chain resumes at the reset;
 * otherwise the machine pauses and asks for the log's status again. Completions are dispatched on
 * the current state. A failed command leads to a pause and a restart from the configuration, and
 * startFinish() turns the next poll pause into the end.
 */
#include "pm853x/LtMonSm.h"

#include "agent/Trace.h"
#include "chip/mrpc/Driver.h"
#include "chip/mrpc/commands/LinkStat.h"
#include "chip/mrpc/commands/LtMon.h"
#include "platform/trace/Fastlog.h"
#include "pm853x/BridgeDriver.h"
#include "pm853x/SwitchDriver.h"

namespace Tarnwell::PM853x {
namespace {

namespace MRPC = Microsemi::MRPC;
using enum LtMonSm::State;

constexpr Nubo::Duration pollInterval = 5.0;
constexpr Nubo::Duration retryDelay = 5.0;

// A link that keeps retraining fills the log as fast as it is dumped. It must neither keep the
// switch busy without a pause nor hold up the unbind.
constexpr unsigned maxDumpsInARow = 4;

// The logger's set-up.
constexpr bool wrap = true;
constexpr U8 cntTick = 0x84;
constexpr bool majorStateIgnore = false;
constexpr U16 minorStateIgnore = 0x1;
constexpr auto configMode = MRPC::LTMonMode::LTMonCapture;

// At the saturated count the product is 131071 * 264 = 34602744, which fits in a U32; record()
// divides it by 1e6 and so prints about 34.6 ms.
constexpr U32 nanosecondsPerCount = 264;
constexpr U32 saturatedCount = 0x1FFFF;

void record(const Nubo::String& bridge, S32 index, MRPC::LTMonLog entry) {
  auto& fastlog = Fastlog::defaultFastlogHandle();
  static const auto message = fastlog.registerMessage({"LtMonSm",
                                                       "handleLogDumpCompletion",
                                                       "{}[{}]: {} {} {}ms{}",
                                                       {"p", "si", "p", "p", "d", "p"}});
  const U32 count = entry.timerCnt();
  fastlog.write(message, bridge, index, stringValue(entry.linkRate()), entry.state().text(),
                count * nanosecondsPerCount / 1e6,
                count == saturatedCount ? " (counter saturated)" : "");
}

}  // namespace

LtMonSm::LtMonSm(const BridgeDriver* bridgeDriver) : bridgeDriver_(bridgeDriver) {
  // The machine starts out in ltMonInitializing without a change of state, so the handler is
  // called by hand to send the first command.
  handleState();
  timer_.notifierIs(Oxel::ActivityFacility::clock());
}

const Nubo::String& LtMonSm::name() const { return bridgeDriver_->name(); }

U8 LtMonSm::phyPortId() const { return static_cast<U8>(bridgeDriver_->phyPortId().value()); }

void LtMonSm::handleState() {
  TRACE(4, "{} state {} finishing {}", name(), state(), finishing_);
  if (state() == ltMonInitializing) requestBasicConfig();
}

void LtMonSm::handleTimer() {
  TRACE(4, "{} state {} timer::timeMin {} Oxel::now {}", name(), state(), timer_.timeMin(),
        Oxel::System::currentTime());
  // The timer fires after a pause, so a full round of maxDumpsInARow dumps is allowed again.
  dumpsInARow_ = 0;
  if (state() == ltMonPollWait) return requestStatus();
  if (state() == ltMonFailed) stateIs(ltMonInitializing);
}

// From the poll pause this asks for the log's status at once. With a command outstanding it only
// leaves finishing_ set, for handleStatusCompletion() to find when the chain gets there. The dump
// count starts from zero, so what is left in the log gets a full round of dumps.
void LtMonSm::startFinish() {
  finishing_ = true;
  dumpsInARow_ = 0;
  timer_.disarm();
  if (state() == ltMonPollWait) return requestStatus();
  // The owner drops this machine as it hears of ltMonFinished, so no member may be touched after
  // this.
  if (state() == ltMonFailed || state() == ltMonInitializing) stateIs(ltMonFinished);
}

void LtMonSm::requestBasicConfig() {
  TRACE(4, "{} state {} phyPortId {} wrap {} cntTick {} majorStateIgnore {} minorStateIgnore {:#x}",
        name(), state(), phyPortId(), wrap, cntTick, majorStateIgnore, minorStateIgnore);
  send(MRPC::lTMonBasicConfigRequestFactory(phyPortId(), wrap, cntTick, majorStateIgnore,
                                            minorStateIgnore),
       ltMonBasicConfigWait);
}

void LtMonSm::requestReset() {
  TRACE(4, "{} state {} phyPortId {}", name(), state(), phyPortId());
  send(MRPC::lTMonResetRequestFactory(phyPortId()), ltMonResetWait);
}

void LtMonSm::requestModeConfig() {
  TRACE(7, "{} state {} phyPortId {} mode {}", name(), state(), phyPortId(), configMode);
  send(MRPC::lTMonModeConfigRequestFactory(phyPortId(), configMode), ltMonModeConfigWait);
}

void LtMonSm::requestLnkStat() {
  // The map has one bit for each physical port: port 40 gives bit 40, which needs the 64-bit one,
  // since shifting a plain int that far is undefined.
  const MRPC::LinkStatPortMap portMap(U64{1} << phyPortId());
  TRACE(4, "{} state {} portMap {:x}", name(), state(), portMap);
  send(MRPC::linkStatRequestFactory(portMap), ltMonLinkStatWait);
}

void LtMonSm::requestStatus() {
  TRACE(4, "{} state {} phyPortId {}", name(), state(), phyPortId());
  send(MRPC::lTMonStatusRequestFactory(phyPortId()), ltMonStatusWait);
}

void LtMonSm::requestLogDump(U8 logNum) {
  constexpr U8 dumpIdx = 0;
  TRACE(4, "{} state {} phyPortId {} dumpIdx {} dumpLen {}", name(), state(), phyPortId(), dumpIdx,
        logNum);
  send(MRPC::lTMonLogDumpRequestFactory(phyPortId(), dumpIdx, logNum), ltMonLogDumpWait);
}

void LtMonSm::send(const Nubo::Ptr<MRPC::Request>& request, State waitState) {
  requester_.follow(request);
  // The state is set before the request is queued: handleCompletion() picks the next step by it,
  // and would take an early completion for that of the step before.
  stateIs(waitState);
  bridgeDriver_->switchDriver()->mrpcDriver()->rqEnq(request);
}

void LtMonSm::handleCompletion() {
  traceCompletion();
  if (!requester_.succeeded()) return fail();
  switch (state()) {
    case ltMonBasicConfigWait: return requestReset();
    case ltMonResetWait: return requestModeConfig();
    case ltMonModeConfigWait: return requestLnkStat();
    case ltMonLinkStatWait: return handleLnkStatCompletion();
    case ltMonStatusWait: return handleStatusCompletion();
    case ltMonLogDumpWait: return handleLogDumpCompletion();
    default: NUBO_ASSERT_TEXT(false, "a completion outside the wait states");
  }
}

void LtMonSm::traceCompletion() const {
  const auto status = requester_.completion().status();
  const auto result = Nubo::fromBits<MRPC::LTMonResult>(requester_.completion().result());
  // Failures of the first two commands stay at level 4. Each retry begins with them, so a switch
  // that keeps refusing the configuration would otherwise trace at level 0 every few seconds.
  const bool quiet =
      requester_.succeeded() || state() == ltMonBasicConfigWait || state() == ltMonResetWait;
  TRACE(4, "{} state {} status {}", name(), state(), status);
  if (state() == ltMonModeConfigWait) {
    TRACE(quiet ? 4 : 0, "{} state {} status {} result {} finishing {}", name(), state(), status,
          result, finishing_);
  } else {
    TRACE(quiet ? 4 : 0, "{} state {} status {} result {}", name(), state(), status, result);
  }
}

void LtMonSm::handleLnkStatCompletion() {
  const auto link =
      requester_.reqAs<MRPC::LinkStatRequest>()->output()->linkStat(bridgeDriver_->phyPortId());
  TRACE(7,
        "{} phyPortId {} partId {} logPortId {} stackId {} stackPortId {} cfgLnkWidth {} "
        "negLnkWidth {} portIsUpstream {} linkIsUp {} linkRate {} ltssmState {}",
        name(), link.phyPortId, link.partId, link.logPortId, link.stackId, link.stackPortId,
        link.cfgLnkWidth, link.negLnkWidth, link.portIsUpstream, link.linkIsUp, link.linkRate,
        link.ltssmState.text());
  requestStatus();
}

void LtMonSm::handleStatusCompletion() {
  const auto status = requester_.reqAs<MRPC::LTMonStatusRequest>()->output();
  TRACE(4, "{} rollover {} logNum {} finishing {}", name(), status.rollover, status.logNum,
        finishing_);
  // Another dump is sent while the count is 0 to 3. After the fourth, a status that still shows
  // entries leads to the pause, or to the end if the machine is finishing.
  if (status.logNum != 0 && dumpsInARow_ < maxDumpsInARow) return requestLogDump(status.logNum);
  if (finishing_) return stateIs(ltMonFinished);
  pollWait();
}

void LtMonSm::handleLogDumpCompletion() {
  const auto output = requester_.reqAs<MRPC::LTMonLogDumpRequest>()->output();
  for (const auto& [index, entry] : output->log()) record(name(), index, entry);
  ++dumpsInARow_;
  // Back to the reset, not straight to the status: the mode is set and the link's status read
  // again before the next count of entries is asked for.
  requestReset();
}

void LtMonSm::pollWait() {
  timer_.armIn(pollInterval);
  stateIs(ltMonPollWait);
}

void LtMonSm::fail() {
  timer_.armIn(retryDelay);
  stateIs(ltMonFailed);
}

}  // namespace Tarnwell::PM853x
