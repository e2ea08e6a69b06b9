#include "agent/SwitchSm.h"

#include "agent/Agent.h"
#include "agent/Console.h"
#include "agent/LogMessages.h"
#include "agent/SwitchDirSm.h"
#include "agent/Trace.h"
#include "pm853x/SwitchDriver.h"

namespace Tarnwell {
namespace {

using Hardware::PcieSwitch::BridgeConfig;
using Hardware::PcieSwitch::PcieSwitchStatus;

Oxel::LogHandle cardEnumerationFailure = logHandleFor(logMessages.cardEnumerationFailure);
Oxel::LogHandle supervisorEnumerationFailure =
    logHandleFor(logMessages.supervisorEnumerationFailure);

}  // namespace

SwitchSm::SwitchSm(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> hwSwConfig,
                   Nubo::Ptr<const Hardware::Microsemi::SwitchConfig> msSwConfig,
                   Nubo::Ptr<const Hardware::PciDeviceStatusDir> pciDeviceStatusDir,
                   SwitchDirSm* switchDirSm, const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler,
                   Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir)
    : hwSwConfig_(std::move(hwSwConfig)),
      msSwConfig_(std::move(msSwConfig)),
      pciDeviceStatusDir_(std::move(pciDeviceStatusDir)),
      switchDirSm_(switchDirSm),
      peerPciDeviceStatusDir_(std::move(peerPciDeviceStatusDir)) {
  timerTask_ = Nubo::make<Kelvo::TimerTask>(scheduler, Agent::taskPriority,
                                            "SwitchDriver initialization check");
  configReadyChanged_ =
      hwSwConfig_->configReadyChanged().subscriberAdd(this, &SwitchSm::handleConfigReady);
  // Only a change counts: a console that is configured already waits for its next one.
  consoleConfigChanged_ =
      msSwConfig_->consoleConfigChanged().subscriberAdd(this, &SwitchSm::handleConsoleConfig);
  if (pciDeviceStatusDir_) {
    pciStatusChanged_ = pciDeviceStatusDir_->pciDeviceStatusChanged().subscriberAdd(
        this, &SwitchSm::handlePciStatus);
  }

  initHwSwStatus();
  if (!hasNotificationActive()) return;
  timerTask_->scheduleTaskDelay(taskDelay);
  initUpstreamPciBrStatus();
  timedOut_ = timerTask_->run().subscriberAdd(this, &SwitchSm::handleTimeout);
}

SwitchSm::~SwitchSm() {
  // What uses the driver goes before it, and all of them while this machine is still whole.
  bridgeSm_.clear();
  stageSm_.clear();
  switchDriver_.reset();
}

Agent* SwitchSm::agent() const { return switchDirSm_->agent(); }

void SwitchSm::stageSmIs(const Nubo::Ptr<StageSm>& sm) {
  if (!sm) throw Nubo::NullArgumentException("stageSm");
  stageSm_.insert(sm->stageClass(), sm);
}

void SwitchSm::peerPciDeviceStatusDirIs(const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& dir) {
  if (dir == peerPciDeviceStatusDir_) return;
  peerPciDeviceStatusDir_ = dir;
  handlePeerPciDeviceStatusDir();
}

void SwitchSm::handlePeerPciDeviceStatusDir() {
  if (switchDriver_) switchDriver_->peerPciDeviceStatusDirIs(peerPciDeviceStatusDir_);
}

void SwitchSm::handleConfigReady() {
  initHwSwStatus();
  if (hasNotificationActive()) initUpstreamPciBrStatus();
}

void SwitchSm::handlePciStatus(const Nubo::String& pciDeviceName) {
  if (!hwSwConfig_->configReady()) return;
  const auto hwBrConfig = bridgeIndex_.find(pciDeviceName);
  if (!hwBrConfig) return;

  initBridgeSm(hwBrConfig->name());
  const bool isUpstream = hwBrConfig->name() == hwSwConfig_->upstreamBridgeName();
  TRACE(7, "{} key {} hwBrConfig {} isUpstream {}", name(), pciDeviceName, bool(hwBrConfig),
        isUpstream);
  if (isUpstream) initUpstreamPciBrStatus();
}

void SwitchSm::handleConsoleConfig() {
  const auto config = msSwConfig_->consoleConfig();
  TRACE(7, "{} consoleConfig {}", name(), bool(config));
  if (!config) return consoleConfigSm_.reset();
  if (consoleConfigSm_ && consoleConfigSm_->consoleConfig() == config) return;
  consoleConfigSm_ = Console::ConsoleConfigSm::ConsoleConfigSmIs(config);
}

void SwitchSm::handleTimeout() const {
  if (switchDriver_) return;
  Oxel::log(agent()->isCellAgent() ? supervisorEnumerationFailure : cardEnumerationFailure, name(),
            hwSwConfig_->slotName(), static_cast<int>(taskDelay));
}

void SwitchSm::initHwSwStatus() {
  TRACE(7, "{} configReady {} switchFamily {}", name(), hwSwConfig_->configReady(),
        hwSwConfig_->switchFamily());
  if (!hwSwConfig_->configReady()) return;
  if (hwSwConfig_->switchFamily() != Hardware::PcieSwitch::SwitchFamily::microsemi) {
    hasNotificationActiveIs(false);  // Keeps a machine under construction from being added.
    switchDirSm_->switchSmDel(name());
    return;
  }

  const auto status = findOrMakeHwSwStatus();
  if (!status) return;
  // Whoever sees statusReady relies on finding every bridge.
  for (const auto& entry : hwSwConfig_->bridge()) status->bridgeIs(entry.first, false);
  status->statusReadyIs(true);
  status->inServiceIs(bool(switchDriver_));
  status->ntModeConfiguredIs(true);

  if (status == hwSwStatus_) return;
  hwSwStatus_ = status;
  resetBridgeSm();
}

Nubo::Ptr<PcieSwitchStatus> SwitchSm::findOrMakeHwSwStatus() const {
  const auto& dir = switchDirSm_->hwSwStatusDir();
  if (!dir) return nullptr;
  auto status = dir->entityPtr<PcieSwitchStatus>(name());
  TRACE(7, "{} config gen {} status gen {}", name(), hwSwConfig_->genId(),
        status ? status->genId() : ~Fru::GenerationId{0});
  if (status && status->genId() == hwSwConfig_->genId()) return status;

  // What lies under the name belongs to an earlier card, or is no switch status at all.
  dir->deleteEntity(name());
  status = dir->createEntity<PcieSwitchStatus>(name());
  status->genIdIs(hwSwConfig_->genId());
  status->inResetIs(false);
  return status;
}

void SwitchSm::initUpstreamPciBrStatus() {
  const bool ready = hwSwConfig_->configReady();
  const auto hwBrConfig = ready ? hwSwConfig_->bridge(hwSwConfig_->upstreamBridgeName()) : nullptr;
  const auto status = pciStatusOf(hwBrConfig);
  TRACE(7, "{} hwSwConfig::configReady {} upstreamHwBrConfig {} upstreamPciBrStatus {} -> {}",
        name(), ready, bool(hwBrConfig), bool(upstreamPciBrStatus_), bool(status));
  if (status == upstreamPciBrStatus_) return;
  upstreamPciBrStatus_ = status;
  initSwitchDriver();
}

void SwitchSm::initSwitchDriver() {
  auto driver = switchDriver();
  if (driver && driver->pciBrStatus() != upstreamPciBrStatus_) driver = nullptr;
  if (!driver && upstreamPciBrStatus_) {
    try {
      driver = makeSwitchDriver();
    } catch (const std::exception& error) {
      // Everything stays as it is until the upstream bridge enumerates anew.
      TRACE(0, "{} cannot make the switch driver: {}", name(), error.what());
      return;
    }
  }
  TRACE(7, "{} msSwConfig {} upstreamPciBrStatus {} switchDriver {} -> {}", name(),
        bool(msSwConfig_), bool(upstreamPciBrStatus_), bool(switchDriver_), bool(driver));
  switchDriverIs(driver);
  if (hwSwStatus_) hwSwStatus_->inServiceIs(hwSwStatus_->statusReady() && switchDriver_);
}

Nubo::Ptr<SwitchDriver> SwitchSm::makeSwitchDriver() {
  return PM853x::SwitchDriver::SwitchDriverIs(msSwConfig_, hwSwConfig_, upstreamPciBrStatus_, this,
                                              peerPciDeviceStatusDir_);
}

void SwitchSm::switchDriverIs(const Nubo::Ptr<SwitchDriver>& driver) {
  if (driver == switchDriver()) return;
  switchDriver_ = driver;
  resetBridgeSm();
  timerTask_->stopTimerTask();
}

void SwitchSm::resetBridgeSm() {
  TRACE(7, "{} switchDriver {}", name(), bool(switchDriver_));
  bridgeSm_.clear();
  if (!switchDriver_) return;
  for (const auto& entry : hwSwConfig_->bridge()) initBridgeSm(entry.first);
}

void SwitchSm::initBridgeSm(const Nubo::String& bridgeName) {
  const auto hwBrConfig = hwSwConfig_->bridge(bridgeName);
  const auto hwBrStatus = hwSwStatus_ ? hwSwStatus_->bridge(bridgeName) : nullptr;
  const auto pciBrStatus = pciStatusOf(hwBrConfig);
  TRACE(7, "{} key {} hwBrConfig {} hwBrStatus {} pciBrStatus {} switchDriver {}", name(),
        bridgeName, bool(hwBrConfig), bool(hwBrStatus), bool(pciBrStatus), bool(switchDriver_));
  if (hwBrConfig && hwBrStatus && pciBrStatus && switchDriver_) {
    bridgeSmIs(hwBrConfig, hwBrStatus, pciBrStatus);
  } else {
    bridgeSm_.remove(bridgeName);
  }
}

void SwitchSm::bridgeSmIs(const Nubo::Ptr<const BridgeConfig>& hwBrConfig,
                          const Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus>& hwBrStatus,
                          const Nubo::Ptr<const Hardware::PciDeviceStatus>& pciBrStatus) {
  const auto& key = hwBrConfig->name();
  if (const auto sm = bridgeSm(key); sm && sm->hwBrConfig() == hwBrConfig &&
                                     sm->hwBrStatus() == hwBrStatus &&
                                     sm->pciBrStatus() == pciBrStatus) {
    return;
  }
  bridgeSm_.remove(key);  // Two machines never drive one port.
  try {
    bridgeSm_.insert(key, BridgeSm::BridgeSmIs(hwBrConfig, hwBrStatus, pciBrStatus, this));
  } catch (const std::exception& error) {
    TRACE(0, "{} cannot make the driver of bridge {}: {}", name(), key, error.what());
  }
}

Nubo::Ptr<const Hardware::PciDeviceStatus> SwitchSm::pciStatusOf(
    const Nubo::Ptr<const BridgeConfig>& hwBrConfig) const {
  if (!hwBrConfig || !pciDeviceStatusDir_) return nullptr;
  return pciDeviceStatusDir_->pciDeviceStatus(hwBrConfig->pciDeviceName());
}

}  // namespace Tarnwell
