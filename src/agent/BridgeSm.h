// One port of a switch that is in service. It decides whether the downstream link is to be enabled,
// and hands the decision to the port's driver. The switch machine owns it.
#pragma once

#include "agent/SwitchDriver.h"
#include "platform/runtime/Child.h"

namespace Tarnwell {

class BridgeSm : public Nubo::Node {
 public:
  /// `switchSm` must have a driver. Throws when that cannot make one for this bridge.
  BridgeSm(Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> hwBrConfig,
           Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus> hwBrStatus,
           Nubo::Ptr<const Hardware::PciDeviceStatus> pciBrStatus, SwitchSm* switchSm);
  NUBO_CREATOR(BridgeSm);

  const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig() const {
    return hwBrConfig_;
  }
  const Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus>& hwBrStatus() const { return hwBrStatus_; }
  const Nubo::Ptr<const Hardware::PciDeviceStatus>& pciBrStatus() const { return pciBrStatus_; }
  const Nubo::String& name() const { return hwBrConfig_->name(); }
  /// Never null.
  Nubo::Ptr<BridgeDriver> bridgeDriver() const { return bridgeDriver_.get(); }

  /// Disables the link from the next decision on.
  NUBO_ATTRIBUTE(bool, inReset, false);

  void driveLinkState();

 private:
  Nubo::Ptr<BridgeDriver> makeBridgeDriver() const;
  void handleRequestToDisableDownstreamPort();
  bool hasDynamicConfig() const;

  Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> hwBrConfig_;
  Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus> hwBrStatus_;
  Nubo::Ptr<const Hardware::PciDeviceStatus> pciBrStatus_;
  SwitchSm* switchSm_;
  // The bridge driver points back at its maker, which the switch machine may let go of first.
  Nubo::Ptr<SwitchDriver> switchDriver_;
  Nubo::Child<BridgeDriver> bridgeDriver_{this};
  Nubo::Subscription requestChanged_;
  Nubo::Subscription disableChanged_;
};

}  // namespace Tarnwell
