// The active supervisor's report on whether its slice could be switched over: the standby has
// enumerated at least one of the PCI devices that the active one sees. The slice agent owns it.
#pragma once

#include "platform/state/PcieSwitch.h"

namespace Brockle {

class PlxPcieSsoStatusSm : public Nubo::Node {
 public:
  using DeviceDir = Nubo::Ptr<const Hardware::PciDeviceStatusDir>;

  /// Either directory may be null.
  PlxPcieSsoStatusSm(DeviceDir ownDir, DeviceDir peerDir,
                     Nubo::Ptr<Hardware::PcieSwitch::PcieSsoStatus> status);
  NUBO_CREATOR(PlxPcieSsoStatusSm);

  const DeviceDir& ownDir() const { return ownDir_; }
  const DeviceDir& peerDir() const { return peerDir_; }
  const Nubo::Ptr<Hardware::PcieSwitch::PcieSsoStatus>& status() const { return status_; }

 private:
  void handleDevice(const Nubo::String& name);

  DeviceDir ownDir_;
  DeviceDir peerDir_;
  Nubo::Ptr<Hardware::PcieSwitch::PcieSsoStatus> status_;
  std::set<Nubo::String> seenByBoth_;
  Nubo::Subscription ownChanged_;
  Nubo::Subscription peerChanged_;
};

}  // namespace Brockle
