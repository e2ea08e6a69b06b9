/*
 * Moves one switch's devices over from the peer as a chain of states driven by events. The stage
 * reactor or the kernel's redundancy mode starts it, the reports of the watched ports lead to the
 * DMA abort and through the port move, and the device status directory tells when the devices are
 * back. The switch driver holds the pending mark, which is set before the first step, checked
 * again before a device is stopped, and cleared only once the release plug-ins have succeeded.
 * Events can come in any state, so their handlers check the state before they act.
 */
#include "sso/SwitchoverSm.h"

#include <algorithm>

#include "agent/SliceAgent.h"
#include "agent/SwitchSm.h"
#include "platform/framework/Cell.h"
#include "pm853x/BridgeDriver.h"
#include "sso/Log.h"
#include "sso/PeerBridge.h"
#include "sso/PortStateSm.h"
#include "sso/Trace.h"

namespace Tarnwell::SSO {
namespace {

using PortState = SwitchoverSm::PortStateSm::State;

/// From the end of the DMA abort until the devices have enumerated.
constexpr Nubo::Duration endpointTimeout = 30.0;

struct NamedRegister {
  U32 offset;
  const char* name;
};

// These values are only traced, before and after the abort; no decision rests on them.
constexpr std::array<NamedRegister, 5> hotswapRegisters{{
    {0x32CF18, "PAXB_0_RESET_ENABLE_IN_PCIE_LINK_DOWN"},
    {0x32CF54, "PAXB_0_PAXB_HOTSWAP_CTRL"},
    {0x32CF58, "PAXB_0_PAXB_HOTSWAP_STAT"},
    {0x32CF5C, "PAXB_0_PAXB_HOTSWAP_DEBUG_CTRL"},
    {0x32CF60, "PAXB_0_PAXB_HOTSWAP_DEBUG_STAT"},
}};

/// Runs a step that calls plug-ins or relies on configured numbers. If it raises, it has failed.
template <class Step>
bool attempt(const Nubo::String& subject, Step step) {
  try {
    return step();
  } catch (const std::exception& error) {
    TRACE(0, "{}: {}", subject, error.what());
    return false;
  }
}

std::size_t countPorts(const Nubo::Children<Nubo::String, SwitchoverSm::PortStateSm>& ports,
                       PortState state) {
  return std::ranges::count(ports.snapshot(), state, &SwitchoverSm::PortStateSm::state);
}

}  // namespace

const SliceAgent& standbyAgentOf(const SwitchSm& switchSm) {
  // The cast gives null for an agent of another kind, and for no agent, so both trip the
  // assertion.
  const auto* sliceAgent = dynamic_cast<const SliceAgent*>(switchSm.agent());
  NUBO_ASSERT(sliceAgent && sliceAgent->isSsoStandbySlice());
  return *sliceAgent;
}

Nubo::Ptr<SwitchoverSm> SwitchoverSm::fromMep(const Nubo::Ptr<Microsemi::MEP>& mep,
                                              const SwitchConfigPtr& hwSwConfig, SwitchSm* switchSm,
                                              const DeviceStatusDirPtr& peerPciDeviceStatusDir) {
  const auto& agent = standbyAgentOf(*switchSm);
  const auto& configDir = agent.pciDeviceConfigDir();
  const auto& statusDir = agent.pciDeviceStatusDir();

  // Each part feeds the next: the peer's part id goes into its domain map, and both go into the
  // window that the abort and the plug-ins share. The two lookups that can end in null come first,
  // before the rest is built.
  const auto nt = NtConfigSm::fromMep(hwSwConfig->name(), mep, hwSwConfig, configDir, statusDir);
  if (!nt) return nullptr;
  const auto pdm = peerDomainFactory(mep, hwSwConfig, nt->peerPartId(), configDir)->map();
  if (!pdm) return nullptr;

  const auto window = DmaAbort::ntbWindowFactory(nt->ntbHamImpl(mep), nt, pdm);
  const auto dmaAbort = dmaAbortFactory(nt, window, hwSwConfig, configDir, peerPciDeviceStatusDir);
  const auto plugins = microsemiPluginsFactory(hwSwConfig, peerPciDeviceStatusDir, window);
  const auto vyxEmInfo = Nubo::make<VyxEm::VyxEmInfo>("vyxEmInfo", Cell::cellId(), true);
  return SwitchoverSmIs(pdm, dmaAbort, plugins, switchSm, statusDir, vyxEmInfo);
}

SwitchoverSm::SwitchoverSm(Nubo::Ptr<PeerDomain::DeviceMap> pdm, Nubo::Ptr<DmaAbort> dmaAbort,
                           Nubo::Ptr<MicrosemiPlugins> microsemiPlugins, SwitchSm* switchSm,
                           DeviceStatusDirPtr pciDeviceStatusDir,
                           Nubo::Ptr<VyxEm::VyxEmInfo> vyxEmInfo)
    : pdm_(std::move(pdm)),
      dmaAbort_(std::move(dmaAbort)),
      microsemiPlugins_(std::move(microsemiPlugins)),
      switchSm_(switchSm),
      pciDeviceStatusDir_(std::move(pciDeviceStatusDir)),
      vyxEmInfo_(std::move(vyxEmInfo)) {
  pciDeviceStatusChanged_ = pciDeviceStatusDir_->pciDeviceStatusChanged().subscriberAdd(
      this, [this](const Nubo::String& deviceName) {
        if (pciDeviceStatusDir_->pciDeviceStatusHas(deviceName)) handlePciDeviceStatus();
        watchPciDeviceStatus(deviceName);
      });
  kernelEvent_ =
      vyxEmInfo_->kernelEvent().subscriberAdd(this, &SwitchoverSm::handleVyxEmInfoKernelEvent);
  // Entries that were there before the subscription need their BAR watches set here.
  for (const auto& entry : pciDeviceStatusDir_->pciDeviceStatus())
    watchPciDeviceStatus(entry.first);
  timer_.notifierIs(Oxel::ActivityFacility::clock());
}

// Defined here because the header only declares PortStateSm, which must be complete where the
// members that own it are destroyed.
SwitchoverSm::~SwitchoverSm() = default;

bool SwitchoverSm::switchoverPending() const {
  const auto driver = switchSm_->switchDriver();
  return driver && driver->switchoverPending();
}

void SwitchoverSm::switchoverPendingIs(bool pending) {
  if (const auto driver = switchSm_->switchDriver()) driver->switchoverPendingIs(pending);
}

void SwitchoverSm::handleVyxEmInfoKernelEvent() {
  const auto mode = vyxEmInfo_->localRedundancyMode();
  TRACE(7, "{} state {} vyxEmInfo::localRedundancyMode {}", name(), state(), mode);
  // The stage may have started the switchover already; startSwitchover then does nothing.
  if (mode == "active") startSwitchover();
}

void SwitchoverSm::startSwitchover() {
  TRACE(7, "{} state {}", name(), state());
  if (state() != State::Ready) return;
  // An earlier switchover broke off, and nobody knows what it did to the devices.
  if (switchoverPending()) return stateIs(State::Failed);
  // Written before the driver can act on Started. Whether the switch kept it is checked in
  // markKept.
  switchoverPendingIs(true);
  Oxel::log(switchoverStarted, name());

  stateIs(State::Started);  // The switch driver now makes the port-binding machines.
  // While the state is Started, handlePortState ignores what the ports report. Otherwise the first
  // of three ports could count as one ready out of one and stop the DMA too early.
  for (const auto& entry : hwSwConfig()->nonTransparentDevice()) watchPort(entry.first);
  stateIs(State::WaitForPortStatus);
}

void SwitchoverSm::watchPort(const Nubo::String& ntdName) {
  const auto dsp = pdm_->dsp(ntdName);
  const auto bridge = dsp ? switchSm_->bridgeSm(dsp->brName()) : nullptr;
  const auto driver = bridge ? Nubo::as<PM853x::BridgeDriver>(bridge->bridgeDriver()) : nullptr;
  if (const auto portBindSm = driver ? driver->portBindSm() : nullptr) {
    portStateSm_.insert(ntdName, PortStateSm::PortStateSmIs(ntdName, portBindSm.get(), this));
  }
}

// On entry to WaitForEndpoints the devices may be there already, with no further event to come.
void SwitchoverSm::handleState() { handlePciDeviceStatus(); }

void SwitchoverSm::handlePortState() {
  if (state() == State::WaitForPortStatus) maybeDmaAbort();
  // The state is read afresh, since maybeDmaAbort may just have entered WaitForPortMigration.
  if (state() == State::WaitForPortMigration) maybePcieMigrated();
}

void SwitchoverSm::maybeDmaAbort() {
  TRACE(7, "{} state {}", name(), state());
  // One failed port decides at once, before the others have reported. With three ports, two ready
  // and one unknown give 2 != 3 on the next line, and the wait goes on.
  if (countPorts(portStateSm_, PortState::PortFailed) != 0) return stateIs(State::Failed);
  if (countPorts(portStateSm_, PortState::PortReady) != portStateSm_.size()) return;
  if (!markKept()) return fail();

  const bool ok = stopDevices();
  // Released on failure too, so that the map is not held after a step has broken off.
  pdm_->release();
  TRACE(7, "{}: {}", name(), ok);
  if (!ok) return fail();

  // Armed first, because the state change may run on to the end within the call, which must then
  // find the timer to disarm it.
  timer_.armIn(endpointTimeout);
  stateIs(State::WaitForPortMigration);  // The port-binding machines now move the ports.
}

// Without the mark in the switch, nobody would know to power-cycle the card should the switchover
// fail once it has stopped the DMA. A switch that did not answer as the switchover began has lost
// the mark's write.
bool SwitchoverSm::markKept() {
  // Without a driver there is no mark to keep. Otherwise a lost write gets one more try, and
  // reading it back decides.
  if (!switchSm_->switchDriver() || switchoverPending()) return true;
  switchoverPendingIs(true);
  if (switchoverPending()) return true;
  TRACE(0, "{} does not keep the mark of the switchover, which therefore stops no device", name());
  return false;
}

bool SwitchoverSm::stopDevices() {
  // Each step runs only if the one before it succeeded, so after a failed context or map no abort
  // is tried.
  const auto context = dmaAbort_->pluginContext();
  bool ok = context->result() != PlxPlugin::Result::failure;
  TRACE(7, "{} dmaAbort {} ctx::result {}: {}", name(), bool(dmaAbort_), context->result(), ok);
  if (!ok) return false;

  ok = pdm_->acquire();
  TRACE(7, "{} pdm::acquire(): {}", name(), ok);
  if (!ok) return false;

  dumpHotswapRegisters();
  ok = attempt(name(), [&] { return dmaAbort_->run(context); });
  TRACE(7, "{} dmaAbort::run(): {}", name(), ok);
  dumpHotswapRegisters();
  // The devices are still on the peer's side, so they are reached as NonTransparent; the release
  // after the move uses Transparent.
  return ok && runPlugins(MicrosemiPlugins::Action::Acquire, PciAccess::Type::NonTransparent);
}

void SwitchoverSm::dumpHotswapRegisters() const {
  for (const auto& [ntdName, ntd] : hwSwConfig()->nonTransparentDevice()) {
    if (ntd->type() != Inventory::NonTransparentDeviceType::forwardingChip) continue;
    if (!Hardware::BarIndex::accepts(ntd->barIndex())) continue;
    const auto access =
        PciAccess::nonTransparent(ntd, dmaAbort_->peerPciDeviceStatusDir(), dmaAbort_->ntbWindow());
    if (!access) continue;
    for (const auto& reg : hotswapRegisters) {
      const U32 value = access->hamImpl()->read<U32>(reg.offset);
      TRACE(7, "pciDeviceName {} name {} offset {:#x} value {:#x}", ntd->pciDeviceName(), reg.name,
            reg.offset, value);
    }
  }
}

bool SwitchoverSm::runPlugins(MicrosemiPlugins::Action action, PciAccess::Type type) {
  // The loop goes on after a failure: if the second of three devices fails, the third is still run
  // and the result is false.
  bool allOk = true;
  for (const auto& entry : hwSwConfig()->nonTransparentDevice()) {
    const bool ok =
        attempt(entry.first, [&] { return microsemiPlugins_->run(entry.second, action, type); });
    TRACE(7, "{} microsemiPlugins::{}({}): {}", name(),
          action == MicrosemiPlugins::Action::Acquire ? "acquire" : "release", entry.first, ok);
    allOk = allOk && ok;
  }
  return allOk;
}

void SwitchoverSm::maybePcieMigrated() {
  TRACE(7, "{} state {}", name(), state());
  const bool migrated = countPorts(portStateSm_, PortState::PortMigrated) == portStateSm_.size();
  TRACE(7, "{} state {} migrated {}", name(), state(), migrated);
  if (migrated) stateIs(State::WaitForEndpoints);
}

void SwitchoverSm::watchPciDeviceStatus(const Nubo::String& deviceName) {
  const auto status = pciDeviceStatusDir_->pciDeviceStatus(deviceName);
  if (!status) {
    barChanged_.erase(deviceName);
    return;
  }
  // Assigning replaces an earlier subscription under the same name, so an entry made anew is not
  // followed twice.
  barChanged_[deviceName] = status->barChanged().subscriberAdd(
      this, std::bind_front(&SwitchoverSm::handlePciDeviceStatusBar, this, deviceName));
}

void SwitchoverSm::handlePciDeviceStatusBar(const Nubo::String& deviceName,
                                            Hardware::BarIndex barIndex) {
  const auto status = pciDeviceStatusDir_->pciDeviceStatus(deviceName);
  TRACE(7, "dev: {} exists: {}; bar: {} added: {}", deviceName, bool(status), barIndex,
        status && status->barHas(barIndex));
  handlePciDeviceStatus();
}

void SwitchoverSm::handlePciDeviceStatus() {
  if (state() != State::WaitForEndpoints) return;
  TRACE(7, "{} state {}", name(), state());
  for (const auto& entry : hwSwConfig()->nonTransparentDevice()) {
    // One missing device ends the check; the next status or BAR event starts it again from the
    // first device.
    if (!isEnumerated(entry.second)) return;
  }
  if (!runPlugins(MicrosemiPlugins::Action::Release, PciAccess::Type::Transparent)) return fail();

  timer_.disarm();
  // Set ahead of Finished, so that those who react to the state already find it.
  markLeftIs(!markCleared());
  stateIs(State::Finished);  // The devices have moved, whatever the switch holds.
}

// A switch that is away reads all ones, which is no mark either: only the clear itself, read back,
// shows that it held.
bool SwitchoverSm::markCleared() {
  const auto driver = switchSm_->switchDriver();
  if (!driver) return true;
  // The register itself is compared with zero, since all ones would also read as no mark. A switch
  // that stays away fails both rounds, and the mark counts as left.
  for (int write = 0; write < 2; ++write) {
    driver->switchoverPendingIs(false);
    if (driver->scratchPadReg(SwitchDriver::switchoverPendingReg) == 0) return true;
  }
  TRACE(0, "{} has not taken the clear of the switchover's mark, which its driver clears later",
        name());
  return false;
}

bool SwitchoverSm::isEnumerated(const NtdPtr& ntd) const {
  const auto status = pciDeviceStatusDir_->pciDeviceStatus(ntd->pciDeviceName());
  // The number passes accepts() first, so that a BarIndex is only built from one in range.
  const bool hasBar = status && Hardware::BarIndex::accepts(ntd->barIndex()) &&
                      status->barHas(Hardware::BarIndex(ntd->barIndex()));
  TRACE(7, "{} pciDeviceStatusDir::pciDeviceStatus[{}] {} bar[{}] {}", name(), ntd->pciDeviceName(),
        bool(status), ntd->barIndex(), hasBar);
  return hasBar;
}

// Only the last wait ends here. The others end with the stage service's deadline.
void SwitchoverSm::handleTimer() {
  TRACE(7, "{} state {}", name(), state());
  if (state() == State::WaitForEndpoints) fail();
}

void SwitchoverSm::fail() {
  TRACE(7, "{} state {}", name(), state());
  // The timer may still be running, as when a release plug-in fails. The mark is left as it is.
  timer_.disarm();
  stateIs(State::Failed);
}

}  // namespace Tarnwell::SSO
