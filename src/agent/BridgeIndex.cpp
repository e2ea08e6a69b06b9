#include "agent/BridgeIndex.h"

namespace Tarnwell {

BridgeIndex::BridgeIndex(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> config)
    : config_(std::move(config)) {}

Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> BridgeIndex::find(
    const Nubo::String& pciDeviceName) {
  if (stale_) rebuild();
  const auto entry = bridges_.find(pciDeviceName);
  return entry == bridges_.end() ? nullptr : entry->second;
}

void BridgeIndex::rebuild() {
  const auto markStale = [this] { stale_ = true; };
  bridges_.clear();
  changes_.clear();
  changes_.push_back(config_->bridgeChanged().subscriberAdd(markStale));
  for (const auto& [name, bridge] : config_->bridge()) {
    bridges_.try_emplace(bridge->pciDeviceName(), bridge);
    changes_.push_back(bridge->pciDeviceNameChanged().subscriberAdd(markStale));
  }
  stale_ = false;
}

}  // namespace Tarnwell
