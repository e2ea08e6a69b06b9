#include "agent/SwitchDirSm.h"

#include "agent/Agent.h"
#include "agent/Trace.h"

namespace Tarnwell {

SwitchDirSm::SwitchDirSm(Agent* agent,
                         Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir> hwSwConfigDir,
                         Nubo::Ptr<Oxel::Dir> hwSwStatusDir,
                         Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir> msConfigDir,
                         Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir)
    : agent_(agent),
      hwSwConfigDir_(std::move(hwSwConfigDir)),
      hwSwStatusDir_(std::move(hwSwStatusDir)),
      msConfigDir_(std::move(msConfigDir)),
      peerPciDeviceStatusDir_(std::move(peerPciDeviceStatusDir)) {
  if (!hwSwConfigDir_) return;
  const auto handler = [this](const Nubo::String& key) { handleSwitchConfig(key); };
  hwSwConfigChanged_ = hwSwConfigDir_->pcieSwitchConfigChanged().subscriberAdd(this, handler);
  msSwConfigChanged_ = msConfigDir_->switchConfigChanged().subscriberAdd(this, handler);
  handleSwitchConfig();
}

void SwitchDirSm::handleSwitchConfig() {
  for (const auto& entry : hwSwConfigDir_->pcieSwitchConfig()) handleSwitchConfig(entry.first);
}

void SwitchDirSm::handleSwitchConfig(const Nubo::String& key) {
  const auto hwSwConfig = hwSwConfigDir_->pcieSwitchConfig(key);
  const auto msSwConfig = hwSwConfig ? msConfigDir_->switchConfig(hwSwConfig->name()) : nullptr;
  TRACE(7, "key {} hwSwConfig {} msSwConfig {}", key, bool(hwSwConfig), bool(msSwConfig));
  if (hwSwConfig && msSwConfig) return switchSmIs(hwSwConfig, msSwConfig);
  if (switchSmDel(key) && switchSm_.empty()) agent_->doCleanup();
}

void SwitchDirSm::switchSmIs(
    const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>& hwSwConfig,
    const Nubo::Ptr<const Hardware::Microsemi::SwitchConfig>& msSwConfig) {
  const auto& key = hwSwConfig->name();
  const auto& pciDeviceStatusDir = agent_->pciDeviceStatusDir();
  if (const auto sm = switchSm(key); sm && sm->hwSwConfig() == hwSwConfig &&
                                     sm->msSwConfig() == msSwConfig &&
                                     sm->pciDeviceStatusDir() == pciDeviceStatusDir) {
    return;
  }
  switchSmDel(key);  // Two machines never drive one switch.
  const auto sm = SwitchSm::SwitchSmIs(hwSwConfig, msSwConfig, pciDeviceStatusDir, this,
                                       agent_->scheduler(), peerPciDeviceStatusDir_);
  if (sm->hasNotificationActive()) switchSm_.insert(key, sm);
}

void SwitchDirSm::peerPciDeviceStatusDirIs(
    const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& dir) {
  if (dir == peerPciDeviceStatusDir_) return;
  peerPciDeviceStatusDir_ = dir;
  handlePeerPciDeviceStatusDir();
}

void SwitchDirSm::handlePeerPciDeviceStatusDir() {
  TRACE(7, "");
  for (const auto& sm : switchSm_.snapshot()) sm->peerPciDeviceStatusDirIs(peerPciDeviceStatusDir_);
}

}  // namespace Tarnwell
