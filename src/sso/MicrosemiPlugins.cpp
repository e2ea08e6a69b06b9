/*
 * Runs the plug-ins' drivers that act on a device before and after its port changes partitions.
 * Loading gives the plug-in context its factories, which are looked up by device type. run() first
 * builds an access to the device's registers, through the peer's side or directly, and then
 * acquires or releases with it. A driver that acquired is kept under the device's name, so the
 * same one does the release.
 */
#include "sso/MicrosemiPlugins.h"

#include "sso/Trace.h"

namespace Tarnwell::SSO {

MicrosemiPlugins::MicrosemiPlugins(SwitchConfigPtr hwSwConfig,
                                   DeviceStatusDirPtr peerPciDeviceStatusDir,
                                   Nubo::Ptr<PlxPlugin::NtbWindow> ntbWindow)
    : hwSwConfig_(std::move(hwSwConfig)),
      peerPciDeviceStatusDir_(std::move(peerPciDeviceStatusDir)),
      ntbWindow_(std::move(ntbWindow)) {
  loadPlugins();
}

Nubo::Ptr<MicrosemiPlugins> microsemiPluginsFactory(
    const SwitchConfigPtr& hwSwConfig, const DeviceStatusDirPtr& peerPciDeviceStatusDir,
    const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow) {
  return MicrosemiPlugins::MicrosemiPluginsIs(hwSwConfig, peerPciDeviceStatusDir, ntbWindow);
}

void MicrosemiPlugins::loadPlugins() {
  SsoPlugin::PluginLoader::loadPlugins(pluginCtx_, pluginDir);
}

bool MicrosemiPlugins::run(const NtdPtr& ntd, Action action, PciAccess::Type type) {
  const auto access = makeAccess(ntd, type);
  // Without access no action runs, so a release that fails here leaves the driver in the map for
  // another try.
  const bool ok = access && runAction(ntd, action, *access);
  TRACE(7, "{} action {} ntd::name {} pciAccessType {} ok {}", hwSwConfig_->name(), action,
        ntd->name(), type, ok);
  return ok;
}

Nubo::Ptr<PciAccess> MicrosemiPlugins::makeAccess(const NtdPtr& ntd, PciAccess::Type type) const {
  switch (type) {
    case PciAccess::Type::NonTransparent:
      return PciAccess::nonTransparent(ntd, peerPciDeviceStatusDir_, ntbWindow_);
    case PciAccess::Type::Transparent: return PciAccess::transparent(ntd);
  }
  throw Oxel::NoImplementationException(stringValue(type));
}

bool MicrosemiPlugins::runAction(const NtdPtr& ntd, Action action, const PciAccess& access) {
  switch (action) {
    case Action::Acquire: return acquire(ntd, access);
    case Action::Release: return release(ntd, access);
  }
  throw Oxel::NoImplementationException(stringValue(action));
}

bool MicrosemiPlugins::acquire(const NtdPtr& ntd, const PciAccess& access) {
  // A second acquire needs a release in between.
  NUBO_ASSERT_TEXT(!ntdDriverHas(ntd->name()), "!ntdDriverHas( ntd->name() )");
  const bool enumerated = peerPciDeviceStatusDir_->pciDeviceStatusHas(ntd->pciDeviceName());
  const auto factory = enumerated ? pluginCtx_->factory(ntd->type()) : nullptr;
  const auto driver = factory ? factory->makeDriver(ntd) : nullptr;

  // A type without a plug-in needs no driver: it passes as long as the peer has enumerated the
  // device.
  bool ok = enumerated;
  if (driver) {
    NUBO_ASSERT(driver->ntd() == ntd);
    ok = driver->acquire(access.hamImpl());
    // Kept only on success, so that a failed acquire can be repeated without tripping the
    // assertion above.
    if (ok) ntdDriver_.emplace(ntd->name(), driver);
  }
  TRACE(0, "ntd::name {} pciDeviceName {} pciDeviceStatus {} factory {} driver {} ok {}",
        ntd->name(), ntd->pciDeviceName(), enumerated, bool(factory), bool(driver), ok);
  return ok;
}

bool MicrosemiPlugins::release(const NtdPtr& ntd, const PciAccess& access) {
  // Taken out whatever release() returns, which leaves the name free for the next acquire.
  const auto driver = ntdDriver_.extract(ntd->name());
  const bool ok = !driver || driver.mapped()->release(access.hamImpl());
  TRACE(0, "ntd::name {} driver {} ok {}", ntd->name(), bool(driver), ok);
  return ok;
}

}  // namespace Tarnwell::SSO
