// The bridges of one switch, by the names of their PCI devices. Every switch machine hears of every
// PCI device in the chassis, and has one of these to tell quickly that a device is not its own.
#pragma once

#include <unordered_map>

#include "platform/state/PcieSwitch.h"

namespace Tarnwell {

class BridgeIndex {
 public:
  explicit BridgeIndex(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> config);
  BridgeIndex(const BridgeIndex&) = delete;
  BridgeIndex& operator=(const BridgeIndex&) = delete;

  /// The first bridge that names the device, or null.
  Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> find(const Nubo::String& pciDeviceName);

 private:
  void rebuild();

  Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> config_;
  std::unordered_map<Nubo::String, Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>> bridges_;
  bool stale_ = true;
  std::vector<Nubo::Subscription> changes_;
};

}  // namespace Tarnwell
