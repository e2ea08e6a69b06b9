// Takes one switch over from the peer supervisor without resetting the devices behind it: it marks
// the switchover as pending, has the devices' DMA stopped, lets the port-binding machines move the
// ports, waits for the devices to enumerate, and clears the mark. Any failure leaves the mark,
// which gets the card power-cycled. The stage reactor owns it; the switch driver follows it.
#pragma once

#include "platform/framework/VyxEmInfo.h"
#include "platform/runtime/Child.h"
#include "pm853x/SwitchoverSmBase.h"
#include "sso/DmaAbort.h"
#include "sso/MicrosemiPlugins.h"

namespace Tarnwell {
class SliceAgent;
class SwitchSm;
}  // namespace Tarnwell

namespace Tarnwell::SSO {

/// Only the switchover standby may ask.
const SliceAgent& standbyAgentOf(const SwitchSm& switchSm);

class SwitchoverSm : public SwitchoverSmBase {
 public:
  class PortStateSm;

  /// Null, with the reason logged, when the switch cannot take part in a switchover.
  static Nubo::Ptr<SwitchoverSm> fromMep(const Nubo::Ptr<Microsemi::MEP>& mep,
                                         const SwitchConfigPtr& hwSwConfig, SwitchSm* switchSm,
                                         const DeviceStatusDirPtr& peerPciDeviceStatusDir);

  SwitchoverSm(Nubo::Ptr<PeerDomain::DeviceMap> pdm, Nubo::Ptr<DmaAbort> dmaAbort,
               Nubo::Ptr<MicrosemiPlugins> microsemiPlugins, SwitchSm* switchSm,
               DeviceStatusDirPtr pciDeviceStatusDir, Nubo::Ptr<VyxEm::VyxEmInfo> vyxEmInfo);
  ~SwitchoverSm() override;
  NUBO_CREATOR(SwitchoverSm);

  const SwitchConfigPtr& hwSwConfig() const { return dmaAbort_->hwSwConfig(); }
  const Nubo::String& name() const { return hwSwConfig()->name(); }

  /// Acts only in Ready.
  void startSwitchover();

 private:
  bool switchoverPending() const;
  void switchoverPendingIs(bool pending);

  void handleVyxEmInfoKernelEvent();
  void handleState() override;
  void handleTimer();
  void fail();

  void watchPort(const Nubo::String& ntdName);
  void handlePortState();
  void maybeDmaAbort();
  bool markKept();
  bool markCleared();
  bool stopDevices();
  void dumpHotswapRegisters() const;
  bool runPlugins(MicrosemiPlugins::Action action, PciAccess::Type type);
  void maybePcieMigrated();

  void watchPciDeviceStatus(const Nubo::String& deviceName);
  void handlePciDeviceStatusBar(const Nubo::String& deviceName, Hardware::BarIndex barIndex);
  void handlePciDeviceStatus();
  bool isEnumerated(const NtdPtr& ntd) const;

  Nubo::Ptr<PeerDomain::DeviceMap> pdm_;
  Nubo::Ptr<DmaAbort> dmaAbort_;
  Nubo::Ptr<MicrosemiPlugins> microsemiPlugins_;
  SwitchSm* switchSm_;
  DeviceStatusDirPtr pciDeviceStatusDir_;
  Nubo::Ptr<VyxEm::VyxEmInfo> vyxEmInfo_;
  Nubo::Children<Nubo::String, PortStateSm> portStateSm_{this};
  Nubo::Subscription kernelEvent_;
  Nubo::Subscription pciDeviceStatusChanged_;
  std::map<Nubo::String, Nubo::Subscription> barChanged_;  // By PCI device name.
  Oxel::Timer timer_{this, &SwitchoverSm::handleTimer};
};

}  // namespace Tarnwell::SSO
