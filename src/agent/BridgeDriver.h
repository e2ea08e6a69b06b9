// The driver of one port of a switch, as its bridge machine sees it: the machine owns it and tells
// it what the link is to do.
#pragma once

#include "platform/state/PcieSwitch.h"

namespace Tarnwell {

class BridgeDriver : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(LinkControl, U8, (linkControlUnknown, 0), (linkControlDisable, 1),
                   (linkControlEnable, 2));

  const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig() const {
    return hwBrConfig_;
  }
  const Nubo::String& name() const { return hwBrConfig_->name(); }

  LinkControl linkControl() const { return linkControl_; }
  void linkControlIs(LinkControl value) {
    if (std::exchange(linkControl_, value) != value) handleLinkControl();
  }

  /// Applies `linkControl` to the hardware.
  virtual void handleLinkControl() = 0;

 protected:
  explicit BridgeDriver(Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> hwBrConfig)
      : hwBrConfig_(std::move(hwBrConfig)) {}

 private:
  Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> hwBrConfig_;
  LinkControl linkControl_ = LinkControl::linkControlUnknown;
};

}  // namespace Tarnwell
