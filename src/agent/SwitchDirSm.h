// Keeps a switch machine for each name that is in both the generic and the Microsemi switch
// configuration, and has the agent clean up when the last of them goes. The agent owns it.
#pragma once

#include "agent/SwitchSm.h"
#include "platform/state/Dir.h"

namespace Tarnwell {

class SwitchDirSm : public Nubo::Node {
 public:
  /// Of the directories, only `msConfigDir` must be present.
  SwitchDirSm(Agent* agent,
              Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir> hwSwConfigDir,
              Nubo::Ptr<Oxel::Dir> hwSwStatusDir,
              Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir> msConfigDir,
              Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir);
  NUBO_CREATOR(SwitchDirSm);

  Agent* agent() const { return agent_; }
  const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir>& hwSwConfigDir() const {
    return hwSwConfigDir_;
  }
  const Nubo::Ptr<Oxel::Dir>& hwSwStatusDir() const { return hwSwStatusDir_; }
  const Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir>& msConfigDir() const {
    return msConfigDir_;
  }

  void peerPciDeviceStatusDirIs(const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& dir);

  const Nubo::Children<Nubo::String, SwitchSm>& switchSm() const { return switchSm_; }
  Nubo::Ptr<SwitchSm> switchSm(const Nubo::String& name) const { return switchSm_.find(name); }
  /// Returns whether there was such a machine.
  bool switchSmDel(const Nubo::String& name) { return bool(switchSm_.remove(name)); }

 private:
  void handleSwitchConfig();
  void handleSwitchConfig(const Nubo::String& key);
  void handlePeerPciDeviceStatusDir();
  void switchSmIs(const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>& hwSwConfig,
                  const Nubo::Ptr<const Hardware::Microsemi::SwitchConfig>& msSwConfig);

  Agent* agent_;
  Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir> hwSwConfigDir_;
  Nubo::Ptr<Oxel::Dir> hwSwStatusDir_;
  Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir> msConfigDir_;
  Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir_;
  Nubo::Children<Nubo::String, SwitchSm> switchSm_{this};
  Nubo::Subscription hwSwConfigChanged_;
  Nubo::Subscription msSwConfigChanged_;
};

}  // namespace Tarnwell
