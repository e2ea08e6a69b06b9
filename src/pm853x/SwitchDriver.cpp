#include "pm853x/SwitchDriver.h"

#include "agent/Agent.h"
#include "agent/SwitchSm.h"
#include "agent/Trace.h"
#include "chip/MEP.h"
#include "chip/mrpc/MmioDriver.h"
#include "chip/mrpc/Svc.h"
#include "pm853x/BridgeDriver.h"
#include "pm853x/EventSummaryMonSm.h"
#include "pm853x/Log.h"
#include "pm853x/PortBindSm.h"
#include "pm853x/gpio/GpioDirSm.h"
#include "sso/StageSm.h"

namespace Tarnwell::PM853x {
namespace {

constexpr auto switchoverStageClass = "switchover";

// In the system-information window.
constexpr U32 configVersionOffset = 0x10;
constexpr U32 firmwareVersionOffset = 0x208;
constexpr U32 scratchPadOffset(U4 index) { return 0x1FC0U + 4U * index.value(); }
// What a register of a switch that does not answer reads.
constexpr U32 unreadable = 0xFFFFFFFF;

/// The switch machine still has the bridges of a driver that is being replaced; they are left out.
std::vector<Nubo::Ptr<BridgeDriver>> bridgesOf(const SwitchDriver& driver) {
  std::vector<Nubo::Ptr<BridgeDriver>> bridges;
  for (const auto& bridgeSm : driver.switchSm()->bridgeSm().snapshot()) {
    auto bridge = Nubo::as<BridgeDriver>(bridgeSm->bridgeDriver());
    if (bridge && bridge->switchDriver() == &driver) bridges.push_back(std::move(bridge));
  }
  return bridges;
}

}  // namespace

SwitchDriver::SwitchDriver(
    Nubo::Ptr<const Hardware::Microsemi::SwitchConfig> msSwConfig,
    const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>& hwSwConfig,
    const Nubo::Ptr<const Hardware::PciDeviceStatus>& pciBrStatus, SwitchSm* switchSm,
    const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerPciDeviceStatusDir)
    : Tarnwell::SwitchDriver(hwSwConfig, pciBrStatus, switchSm, peerPciDeviceStatusDir),
      msSwConfig_(std::move(msSwConfig)),
      mep_(Microsemi::MEP::fromUpstreamBrAddr(pciBrStatus->address())),
      eventsRegs_(mep_->eventsRegs()),
      partId_(mep_->topCfg()->localPartId()),
      partCfg_(partId_.isValid() ? mep_->partCfg(partId_) : nullptr) {
  if (!partCfg_) TRACE(0, "{} has no local partition, so no port of it is driven", name());
  mrpcDriver_ = Microsemi::MRPC::MmioDriver::MmioDriverIs(mep_->mrpcRegs());
  mrpcSvc_ = Microsemi::MRPC::Svc::listen(valueToStrep(mep_->pciAddr()), mrpcDriver());

  // A stage outlives its driver, but the switchover in it is that driver's: nothing here would
  // follow it, or make the port-binding machines that it waits for.
  switchSm->stageSmDel(switchoverStageClass);

  maybeInitGpioDirSm();
  maybeInitEvtMonSm();
  maybeInitStageSm();
  maybeSwitchoverPending(false);

  if (const auto status = agent().redundancyStatus()) {
    modeChanged_ = status->modeChanged().subscriberAdd(this, &SwitchDriver::handleRedundancyMode);
    protocolChanged_ =
        status->protocolChanged().subscriberAdd(this, &SwitchDriver::handleRedundancyStatus);
    handleRedundancyStatus();
  }
  if (!isSsoStandbySlice()) initMsSwStatus();
  switchoverInProgressChanged_ =
      agent().entityManager()->switchoverInProgressChanged().subscriberAdd(
          this, [this] { maybeSwitchoverPending(false); });
}

SwitchDriver::~SwitchDriver() = default;

Agent& SwitchDriver::agent() const { return *switchSm()->agent(); }

bool SwitchDriver::isSsoStandbySlice() const { return agent().isSsoStandbySlice(); }

Nubo::Ptr<Microsemi::MRPC::Driver> SwitchDriver::mrpcDriver() const { return mrpcDriver_.get(); }

Nubo::Ptr<EventSummaryMonSm> SwitchDriver::evtMonSm() const { return evtMonSm_.get(); }

U32 SwitchDriver::scratchPadReg(U4 index) const {
  return mep_->sysInfoRegs()->read<U32>(scratchPadOffset(index));
}

void SwitchDriver::scratchPadRegIs(U4 index, U32 value) {
  mep_->sysInfoRegs()->write<U32>(scratchPadOffset(index), value);
}

Nubo::Ptr<Tarnwell::BridgeDriver> SwitchDriver::makeBridgeDriver(
    const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig) {
  Microsemi::LogPortId logPortId;
  Microsemi::PffInstId pffInstId;
  if (const auto& ham = hwBrConfig->ham()) {
    const bool upstream = hwBrConfig->name() == hwSwConfig()->upstreamBridgeName();
    const U8 devNo = U5(ham->address().device).value();
    logPortId = Microsemi::LogPortId(upstream ? 0 : devNo + 1);
    if (partCfg_) pffInstId = upstream ? partCfg_->uspPffInstId() : partCfg_->dspPffInstId(devNo);
  }
  TRACE(7, "{} hwBrConfig {} ({}) logPortId {} pffInstId {}", name(), hwBrConfig->name(),
        hwBrConfig->slotName(), logPortId, pffInstId);
  const auto pffCsr = pffInstId.isValid() ? mep_->brCsr(pffInstId) : nullptr;
  return BridgeDriver::BridgeDriverIs(hwBrConfig, pffCsr, logPortId, this);
}

void SwitchDriver::initMsSwStatus() {
  const auto statusDir = agent().msStatusDir();
  if (!statusDir) return;
  const auto status = statusDir->switchStatusIs(name());
  const auto sysInfo = mep_->sysInfoRegs();
  const auto firmware = sysInfo->read<U32>(firmwareVersionOffset);
  status->activeFirmwareVerIs(
      fmt::format("{:x}.{:x}.{:x}", firmware >> 24, (firmware >> 16) & 0xFF, firmware & 0xFFFF));
  status->configVersionIs(fmt::format("{:x}", sysInfo->read<U32>(configVersionOffset)));
}

// The mark of a switchover that nobody is carrying out: the card is in no known state. While this
// agent's own switchover runs, the mark is its own; it is looked at again as the switchover ends.
void SwitchDriver::maybeSwitchoverPending(bool answered) {
  if (agent().isCellAgent() || agent().entityManager()->switchoverInProgress() || switchingOver()) {
    return;
  }
  // On an active slice, the ports may be waiting for the same answer.
  if (markUnread_ && isActiveSlice()) return takeOverPorts(answered);
  if (readMark(answered) == Mark::set) powerCycleMarked();
}

void SwitchDriver::powerCycleMarked() {
  if (powerCyclePending() || agent().entityManager()->switchoverInProgress()) return;
  Oxel::log(switchoverFailure, name());
  if (const auto powerFuse = agent().powerFuse()) {
    TRACE(7, "Requesting power cycle of slot: {}", hwSwConfig()->slotName());
    powerFuse->powerCycleRequestedIs(hwSwConfig()->slotName(), Oxel::System::currentTime());
  }
}

// All ones is no answer, unless the switch has just answered a command. The event monitor asks it
// one every second, and so says when to read the mark again; a standby that has never had another
// role has no monitor.
SwitchDriver::Mark SwitchDriver::readMark(bool answered) {
  const U32 value = scratchPadReg(switchoverPendingReg);
  const bool unread = value == unreadable && !answered;
  if (unread && !markUnread_) {
    TRACE(0, "{} reads all ones for its switchover mark: it is read again {}", name(),
          whenReadAgain());
  }
  markUnread_ = unread;
  TRACE(7, "pending {} scratch {:#x}", value == switchoverPendingMark, value);
  if (unread) return Mark::unread;
  if (value != switchoverPendingMark) {
    markOwn_ = false;
    return Mark::clear;
  }
  if (!markOwn_) return Mark::set;
  // As with the switchover's own clear, only a read of what was written shows that it held. A
  // switch that has gone away meanwhile leaves the mark unknown.
  switchoverPendingIs(false);
  const U32 readBack = scratchPadReg(switchoverPendingReg);
  markOwn_ = readBack != 0;
  markUnread_ = readBack == unreadable;
  if (markUnread_) {
    TRACE(0,
          "{} still holds the mark of its switchover, which has finished, and reads all ones "
          "for its clear: it is read again {}",
          name(), whenReadAgain());
  } else {
    TRACE(0, "{} still holds the mark of its switchover, which has finished: {}", name(),
          markOwn_ ? "the switch has not shown the clear, which is owed to the next look"
                   : "the mark is cleared");
  }
  return Mark::clear;
}

const char* SwitchDriver::whenReadAgain() const {
  if (!evtMonSm_) {
    return "when the stages' flag drops, the slice leaves the switchover standby's role, or its "
           "own switchover ends";
  }
  return isActiveSlice() ? "as the event monitor's queries end, until the switch answers one"
                         : "as the event monitor's queries end, but not while the stages or its "
                           "own switchover run, until the switch answers one";
}

bool SwitchDriver::switchingOver() const {
  using enum SSO::SwitchoverSmBase::State;
  const auto state = switchoverSm_ ? switchoverSm_->state() : Ready;
  return state != Ready && state != Finished && state != Failed;
}

bool SwitchDriver::isActiveSlice() const {
  const auto& status = agent().redundancyStatus();
  return !agent().isCellAgent() && status && status->mode() == Redundancy::RedundancyMode::active;
}

void SwitchDriver::handleRedundancyStatus() {
  for (const auto step : {&SwitchDriver::maybeInitGpioDirSm, &SwitchDriver::maybeInitEvtMonSm,
                          &SwitchDriver::maybeInitStageSm}) {
    if (hasNotificationActive()) (this->*step)();
  }
  // Where the switch lost the clear of the mark, nothing else reads it soon.
  if (hasNotificationActive() && markOwn_) maybeSwitchoverPending(false);
}

// A slice that turns active must not be left with ports that nobody looks after. A switchover waits
// only for the ports of its devices, so others may have stopped half-way; and there may have been
// none, as for a switch that came up too late for it. Only a marked switch is left to its power
// cycle.
void SwitchDriver::handleRedundancyMode() {
  handleRedundancyStatus();
  if (hasNotificationActive() && isActiveSlice()) takeOverPorts(false);
}

void SwitchDriver::takeOverPorts(bool answered) {
  switch (readMark(answered)) {
    case Mark::unread: return;
    case Mark::set: return powerCycleMarked();
    case Mark::clear: return runPortBindSms();
  }
}

// Each query of the monitor, answered or not, is a moment to look at the mark again.
void SwitchDriver::handleEvtMonState() {
  using enum EventSummaryMonSm::State;
  const auto state = evtMonSm_->state();
  if (!markUnread_ || !hasNotificationActive() ||
      (state != EventSummaryPollWait && state != EventSummaryFailed)) {
    return;
  }
  const bool answered = evtMonSm_->answered();
  if (isActiveSlice()) return takeOverPorts(answered);
  maybeSwitchoverPending(answered);
}

void SwitchDriver::handlePeerPciDeviceStatusDir() { maybeInitStageSm(); }

void SwitchDriver::maybeInitGpioDirSm() {
  if (isSsoStandbySlice()) return;
  const auto& configDir = agent().gpioConfigDir();
  const auto& statusDir = agent().gpioStatusDir();
  const auto& gpioConfig = msSwConfig_->gpioConfig();
  // Its other two inputs last as long as this driver.
  if (gpioDirSm_ && gpioDirSm_->gpioConfigDir() == configDir &&
      gpioDirSm_->gpioStatusDir() == statusDir && gpioDirSm_->msGpioConfig() == gpioConfig) {
    return;
  }
  gpioDirSm_ =
      GPIO::GpioDirSm::GpioDirSmIs(hwSwConfig(), configDir, statusDir, gpioConfig, mrpcDriver());
}

void SwitchDriver::maybeInitEvtMonSm() {
  if (isSsoStandbySlice() || evtMonSm_) return;
  evtMonSm_ = EventSummaryMonSm::EventSummaryMonSmIs(this);
  evtMonStateChanged_ =
      evtMonSm_->stateChanged().subscriberAdd(this, &SwitchDriver::handleEvtMonState);
}

void SwitchDriver::maybeInitStageSm() {
  if (!isSsoStandbySlice()) {
    if (switchoverSm_) {
      // One that is dropped while it runs has ended too, with its mark set. An active slice looks
      // at the mark as it takes the ports over.
      const bool brokenOff = switchingOver();
      switchoverSmIs(nullptr);
      switchSm()->stageSmDel(switchoverStageClass);
      if (brokenOff && !isActiveSlice()) maybeSwitchoverPending(false);
    }
  } else if (!switchoverSm_ && peerPciDeviceStatusDir()) {
    const auto stage =
        SSO::StageSm::fromMep(mep_, hwSwConfig(), switchSm(), peerPciDeviceStatusDir());
    switchSm()->stageSmIs(stage);
    switchoverSmIs(stage->switchoverSm());
  }
  TRACE(7, "isSsoStandbySlice {} switchoverSm {}", isSsoStandbySlice(), bool(switchoverSm_));
}

void SwitchDriver::switchoverSmIs(const Nubo::Ptr<SSO::SwitchoverSmBase>& holder) {
  switchoverStateChanged_.reset();
  switchoverSm_ = holder;
  switchoverEndSeen_ = false;
  if (!holder) return;
  switchoverStateChanged_ =
      holder->stateChanged().subscriberAdd(this, &SwitchDriver::handleSwitchoverState);
  maybeInitPortBindSms();
}

// The mark that a switchover leaves is looked at as any other: clear once it has finished, set when
// it has failed. This also settles a read that was owed as it started, or asked for while it ran.
// A change made inside another is heard twice, both times in the final state.
void SwitchDriver::handleSwitchoverState() {
  using enum SSO::SwitchoverSmBase::State;
  const auto state = switchoverSm_->state();
  const bool markLeft = switchoverSm_->markLeft();
  maybeInitPortBindSms();
  if (state == Ready || switchoverEndSeen_) return;
  // From its start the mark is this switchover's, whatever an earlier one left.
  markOwn_ = state == Finished && markLeft;
  if (state != Finished && state != Failed) return;
  switchoverEndSeen_ = true;
  maybeSwitchoverPending(false);
}

void SwitchDriver::maybeInitPortBindSms() {
  TRACE(7, "switchoverSm::state {}", switchoverSm_->state());
  runPortBindSms();
}

void SwitchDriver::runPortBindSms() {
  for (const auto& bridge : bridgesOf(*this)) {
    if (const auto portBindSm = bridge->portBindSm()) {
      portBindSm->handleState();
    } else {
      bridge->maybeInitPortBindSm();
    }
  }
}

}  // namespace Tarnwell::PM853x
