#include "agent/DynamicConfig.h"

#include "agent/Agent.h"
#include "agent/SwitchDirSm.h"
#include "agent/Trace.h"

namespace Tarnwell {

BridgeDynamicConfigSm::BridgeDynamicConfigSm(Config hwBrDynamicConfig, Status hwBrStatus)
    : hwBrDynamicConfig_(std::move(hwBrDynamicConfig)), hwBrStatus_(std::move(hwBrStatus)) {
  disableChanged_ = hwBrDynamicConfig_->disableDownstreamPortChanged().subscriberAdd(
      this, &BridgeDynamicConfigSm::handleDisableDownstreamPort);
  handleDisableDownstreamPort();
}

void BridgeDynamicConfigSm::handleDisableDownstreamPort() {
  const bool disable = hwBrDynamicConfig_->disableDownstreamPort();
  TRACE(7, "{} disableDownstreamPort {} requestToDisableDownstreamPort {} -> {}", name(),
        hwBrStatus_->disableDownstreamPort(), hwBrStatus_->requestToDisableDownstreamPort(),
        disable);
  // The bridge machine answers the first write by restoring the flag from the old request, so a
  // port that is being disabled sees disable, enable, disable.
  hwBrStatus_->disableDownstreamPortIs(disable);
  hwBrStatus_->requestToDisableDownstreamPortIs(disable);
}

SwitchDynamicConfigSm::SwitchDynamicConfigSm(Config hwSwDynamicConfig, Status hwSwStatus,
                                             DynamicConfigDirSm* dynamicConfigDirSm)
    : hwSwDynamicConfig_(std::move(hwSwDynamicConfig)),
      hwSwStatus_(std::move(hwSwStatus)),
      dynamicConfigDirSm_(dynamicConfigDirSm) {
  const auto handler = [this](const Nubo::String& key) { handleBrDynConfig(key); };
  bridgeChanged_ = hwSwDynamicConfig_->bridgeChanged().subscriberAdd(this, handler);
  // A status that is kept when its configuration gains a bridge stays ready all the while.
  bridgeStatusChanged_ = hwSwStatus_->bridgeChanged().subscriberAdd(this, handler);
  statusReadyChanged_ =
      hwSwStatus_->statusReadyChanged().subscriberAdd(this, [this] { handleBrDynConfig(); });
  handleBrDynConfig();
}

void SwitchDynamicConfigSm::handleBrDynConfig() {
  TRACE(7, "{}", name());
  for (const auto& entry : hwSwDynamicConfig_->bridge()) handleBrDynConfig(entry.first);
}

void SwitchDynamicConfigSm::handleBrDynConfig(const Nubo::String& key) {
  const auto hwBrDynamicConfig = hwSwDynamicConfig_->bridge(key);
  const auto hwBrStatus = hwSwStatus_->statusReady() ? hwSwStatus_->bridge(key) : nullptr;
  TRACE(7, "{} key {} hwBrDynamicConfig {} statusReady {} hwBrStatus {}", name(), key,
        bool(hwBrDynamicConfig), hwSwStatus_->statusReady(), bool(hwBrStatus));
  if (hwBrDynamicConfig && hwBrStatus) return bridgeDynConfigSmIs(hwBrDynamicConfig, hwBrStatus);
  bridgeDynConfigSmDel(key);
}

void SwitchDynamicConfigSm::bridgeDynConfigSmIs(
    const BridgeDynamicConfigSm::Config& hwBrDynamicConfig,
    const BridgeDynamicConfigSm::Status& hwBrStatus) {
  const auto& key = hwBrDynamicConfig->name();
  if (const auto sm = bridgeDynConfigSm_.find(key);
      sm && sm->pairs(hwBrDynamicConfig, hwBrStatus)) {
    return;
  }
  bridgeDynConfigSm_.insert(
      key, BridgeDynamicConfigSm::BridgeDynamicConfigSmIs(hwBrDynamicConfig, hwBrStatus));
  notifyBridgeSm(key);
}

void SwitchDynamicConfigSm::bridgeDynConfigSmDel(const Nubo::String& bridgeName) {
  if (bridgeDynConfigSm_.remove(bridgeName)) notifyBridgeSm(bridgeName);
}

void SwitchDynamicConfigSm::bridgeDynConfigSmDelAll() {
  for (const auto& sm : bridgeDynConfigSm_.snapshot()) bridgeDynConfigSmDel(sm->name());
}

void SwitchDynamicConfigSm::notifyBridgeSm(const Nubo::String& bridgeName) const {
  const auto switchDirSm = dynamicConfigDirSm_->agent()->switchDirSm();
  const auto switchSm = switchDirSm ? switchDirSm->switchSm(name()) : nullptr;
  const auto bridgeSm = switchSm ? switchSm->bridgeSm(bridgeName) : nullptr;
  if (bridgeSm) bridgeSm->driveLinkState();
}

DynamicConfigDirSm::DynamicConfigDirSm(
    Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchDynamicConfigDir> hwDynamicConfigDir,
    Nubo::Ptr<Oxel::Dir> hwStatusDir, Agent* agent)
    : hwDynamicConfigDir_(std::move(hwDynamicConfigDir)),
      hwStatusDir_(std::move(hwStatusDir)),
      agent_(agent) {
  const auto handler = [this](const Nubo::String& key) { handleSwDynConfig(key); };
  configChanged_ =
      hwDynamicConfigDir_->pcieSwitchDynamicConfigChanged().subscriberAdd(this, handler);
  statusChanged_ = hwStatusDir_->entryChanged().subscriberAdd(this, handler);
  handleSwDynConfig();
}

void DynamicConfigDirSm::handleSwDynConfig() {
  TRACE(7, "");
  for (const auto& entry : hwDynamicConfigDir_->pcieSwitchDynamicConfig()) {
    handleSwDynConfig(entry.first);
  }
}

void DynamicConfigDirSm::handleSwDynConfig(const Nubo::String& key) {
  const auto hwSwDynamicConfig = hwDynamicConfigDir_->pcieSwitchDynamicConfig(key);
  const auto hwSwStatus = hwStatusDir_->entityPtr<Hardware::PcieSwitch::PcieSwitchStatus>(key);
  TRACE(7, "{} hwSwDynamicConfig {} hwSwStatus {}", key, bool(hwSwDynamicConfig), bool(hwSwStatus));
  if (hwSwDynamicConfig && hwSwStatus) return switchDynConfigSmIs(hwSwDynamicConfig, hwSwStatus);
  switchDynConfigSm_.remove(key);
}

void DynamicConfigDirSm::switchDynConfigSmIs(const SwitchDynamicConfigSm::Config& hwSwDynamicConfig,
                                             const SwitchDynamicConfigSm::Status& hwSwStatus) {
  const auto& key = hwSwDynamicConfig->name();
  if (const auto sm = switchDynConfigSm_.find(key);
      sm && sm->pairs(hwSwDynamicConfig, hwSwStatus)) {
    return;
  }
  // The new settings come in before the old machine goes and has its bridges decide again, so
  // that no link is driven by a setting that has been replaced.
  switchDynConfigSm_.insert(
      key, SwitchDynamicConfigSm::SwitchDynamicConfigSmIs(hwSwDynamicConfig, hwSwStatus, this));
}

}  // namespace Tarnwell
