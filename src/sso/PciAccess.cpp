#include "sso/PciAccess.h"

#include "platform/fru/PciHam.h"
#include "sso/Trace.h"

namespace Tarnwell::SSO {

Nubo::Ptr<PciAccess> PciAccess::nonTransparent(const NtdPtr& ntd,
                                               const DeviceStatusDirPtr& peerPciDeviceStatusDir,
                                               const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow) {
  const auto status = peerPciDeviceStatusDir->pciDeviceStatus(ntd->pciDeviceName());
  const auto bar = status ? status->bar(Hardware::BarIndex(ntd->barIndex())) : nullptr;
  if (!bar) {
    TRACE(0, "ntd {}: the peer has no bar[{}] of {}", ntd->name(), ntd->barIndex(),
          ntd->pciDeviceName());
    return nullptr;
  }
  if (!ntbWindow->map({ntd->barIndex(), bar->base(), bar->size()})) return nullptr;
  return PciAccessIs(ntbWindow->hamImpl());
}

Nubo::Ptr<PciAccess> PciAccess::transparent(const NtdPtr& ntd) {
  const auto& config = ntd->ham();
  if (!config) {
    TRACE(0, "ntd {} has no register window", ntd->name());
    return nullptr;
  }
  const auto ham = Nubo::make<Fru::PciHam>(
      config->name(), config->offset(), config->size(), fmt::format("resource{}", ntd->barIndex()),
      ntd->pciDeviceName(), config->driver(), config->address(), config->id(), config->hotPlug());
  return PciAccessIs(ham->hamImpl());
}

Nubo::Ptr<PciAccess> pciAccessFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return PciAccess::PciAccessIs(hamImpl);
}

}  // namespace Tarnwell::SSO
