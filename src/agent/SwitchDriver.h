// The chip driver of one switch, as its switch machine sees it. The machine owns it for as long as
// the upstream bridge stays enumerated, and it outlives every bridge driver that it has made.
#pragma once

#include "agent/BridgeDriver.h"

namespace Tarnwell {

class SwitchSm;

class SwitchDriver : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(ScratchPadRegs, U8, (SwitchoverPending, 0), (Count, 16));
  static constexpr U4 switchoverPendingReg = Nubo::toBits(ScratchPadRegs::SwitchoverPending);
  static constexpr U32 switchoverPendingMark = 0xBAD1FACE;

  const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>& hwSwConfig() const {
    return hwSwConfig_;
  }
  /// That of the upstream bridge.
  const Nubo::Ptr<const Hardware::PciDeviceStatus>& pciBrStatus() const { return pciBrStatus_; }
  SwitchSm* switchSm() const { return switchSm_; }
  const Nubo::String& name() const { return hwSwConfig_->name(); }

  /// May be null.
  const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerPciDeviceStatusDir() const {
    return peerPciDeviceStatusDir_;
  }
  void peerPciDeviceStatusDirIs(const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& dir);

  /// Never null: for a port that cannot be driven, it throws an exception that says why.
  virtual Nubo::Ptr<BridgeDriver> makeBridgeDriver(
      const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig) = 0;

  virtual U32 scratchPadReg(U4 index) const = 0;
  virtual void scratchPadRegIs(U4 index, U32 value) = 0;

  /// The mark of a switchover that has begun and not finished. It lies in the switch, so it
  /// survives a restart of the agent and both supervisors see it.
  bool switchoverPending() const;
  void switchoverPendingIs(bool pending);

  /// Whether a power cycle of the switch's slot was requested, and the card's state has not changed
  /// since. Only for a slice agent.
  bool powerCyclePending() const;

 protected:
  SwitchDriver(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> hwSwConfig,
               Nubo::Ptr<const Hardware::PciDeviceStatus> pciBrStatus, SwitchSm* switchSm,
               Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir);

  virtual void handlePeerPciDeviceStatusDir() {}

 private:
  Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> hwSwConfig_;
  Nubo::Ptr<const Hardware::PciDeviceStatus> pciBrStatus_;
  SwitchSm* switchSm_;
  Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir_;
};

}  // namespace Tarnwell
