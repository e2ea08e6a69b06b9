// The registers of a non-transparent device: seen through the NTB window while the device is the
// peer's, and as a local PCI function once its port has moved. One is made for each use.
#pragma once

#include "platform/framework/PlxPlugin.h"
#include "sso/Entities.h"

namespace Tarnwell::SSO {

class PciAccess : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(Type, U8, (NonTransparent, 0), (Transparent, 1));

  /// Points the window at the device, which ends every earlier access through it. Null when the
  /// peer does not have the BAR or it cannot be mapped. Raises the range error for a bad BAR index.
  static Nubo::Ptr<PciAccess> nonTransparent(const NtdPtr& ntd,
                                             const DeviceStatusDirPtr& peerPciDeviceStatusDir,
                                             const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow);
  /// Null when the device's configuration does not describe its registers.
  static Nubo::Ptr<PciAccess> transparent(const NtdPtr& ntd);

  explicit PciAccess(Nubo::Ptr<Fru::HamImpl> hamImpl) : hamImpl_(std::move(hamImpl)) {}
  NUBO_CREATOR(PciAccess);

  const Nubo::Ptr<Fru::HamImpl>& hamImpl() const { return hamImpl_; }

 private:
  Nubo::Ptr<Fru::HamImpl> hamImpl_;
};

Nubo::Ptr<PciAccess> pciAccessFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Tarnwell::SSO
