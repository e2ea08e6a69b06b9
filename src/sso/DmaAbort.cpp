/*
 * Turns a switch's non-transparent devices into a context for the plug-ins and has them loaded
 * against it. pluginContext() builds the context from the configuration and from the BARs the peer
 * enumerated, and run() hands it over through the process-wide loader. A plug-in then calls map()
 * on the shared window for a device it wants to reach, which moves the window by way of the NT
 * machine. run() succeeds only if the context's result is a success afterwards.
 */
#include "sso/DmaAbort.h"

#include "sso/Trace.h"

namespace Tarnwell::SSO {

using PlxPlugin::Result;

DmaAbort::NtbWindow::NtbWindow(Nubo::Ptr<Fru::HamImpl> hamImpl, Nubo::Ptr<NtConfigSm> ntConfigSm,
                               Nubo::Ptr<PeerDomain::DeviceMap> pdm)
    : PlxPlugin::NtbWindow(std::move(hamImpl)),
      ntConfigSm_(std::move(ntConfigSm)),
      pdm_(std::move(pdm)) {}

Nubo::Ptr<DmaAbort::NtbWindow> DmaAbort::ntbWindowFactory(
    const Nubo::Ptr<Fru::HamImpl>& hamImpl, const Nubo::Ptr<NtConfigSm>& ntConfigSm,
    const Nubo::Ptr<PeerDomain::DeviceMap>& pdm) {
  return NtbWindow::NtbWindowIs(hamImpl, ntConfigSm, pdm);
}

bool DmaAbort::NtbWindow::map(const PlxPlugin::Resource& resource) {
  pdm_->aerCheck(false);
  // A refused size leaves the NT machine on its earlier resource.
  if (!NtConfigSm::canExpress(resource.size)) {
    TRACE(0, "{} cannot map {:#x} bytes at {:#x}", name(), resource.size, resource.base);
    return false;
  }
  // Only names the target; the window counts as mapped once sync() has succeeded.
  ntConfigSm_->resourceIs(resource);
  const bool ok = ntConfigSm_->sync();
  if (!ok) ntConfigSm_->partCtrl()->show();
  TRACE(7, "{} res::baseAddr {:#x}: {}", name(), resource.base, ok);
  return ok;
}

DmaAbort::DmaAbort(Nubo::Ptr<NtConfigSm> ntConfigSm, Nubo::Ptr<PlxPlugin::NtbWindow> ntbWindow,
                   SwitchConfigPtr hwSwConfig, DeviceConfigDirPtr pciDeviceConfigDir,
                   DeviceStatusDirPtr peerPciDeviceStatusDir)
    : ntConfigSm_(std::move(ntConfigSm)),
      ntbWindow_(std::move(ntbWindow)),
      hwSwConfig_(std::move(hwSwConfig)),
      pciDeviceConfigDir_(std::move(pciDeviceConfigDir)),
      peerPciDeviceStatusDir_(std::move(peerPciDeviceStatusDir)) {}

DmaAbort::~DmaAbort() {
  // The loader outlives the switch, and the last context would keep its window and NT machine.
  auto& context = Brockle::DefaultPluginLoader().context;
  // The comparison spares a context that another switch has put there since.
  if (context && context->ntbWindow() == ntbWindow_) context.reset();
}

Nubo::Ptr<DmaAbort> dmaAbortFactory(const Nubo::Ptr<NtConfigSm>& ntConfigSm,
                                    const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow,
                                    const SwitchConfigPtr& hwSwConfig,
                                    const DeviceConfigDirPtr& pciDeviceConfigDir,
                                    const DeviceStatusDirPtr& peerPciDeviceStatusDir) {
  return DmaAbort::DmaAbortIs(ntConfigSm, ntbWindow, hwSwConfig, pciDeviceConfigDir,
                              peerPciDeviceStatusDir);
}

Nubo::Ptr<PlxPlugin::PluginContext> DmaAbort::pluginContext() const {
  auto context = Nubo::make<PlxPlugin::PluginContext>(ntbWindow_);
  NUBO_ASSERT(peerPciDeviceStatusDir());
  for (const auto& [ntdName, ntd] : hwSwConfig_->nonTransparentDevice()) {
    const auto status = peerPciDeviceStatusDir_->pciDeviceStatus(ntd->pciDeviceName());
    TRACE(0, "{} ntd:name {} ntd:type {}, {} pciDeviceStatus['{}']", name(), ntdName, ntd->type(),
          status ? "found" : "missing", ntd->pciDeviceName());
    // Entered before the status is acted on, so a device the peer lacks is still in the context,
    // without BARs, and the loop goes on to trace the rest.
    const auto device = context->deviceIs(ntd->pciDeviceName(), ntd->barIndex(), ntd->type());
    if (!status) {
      context->resultIs(Result::failure);
      continue;
    }
    for (const auto& [index, bar] : status->bar()) {
      device->resourceIs({index.value(), bar->base(), bar->size()});
    }
  }
  return context;
}

bool DmaAbort::run(const Nubo::Ptr<PlxPlugin::PluginContext>& context) const {
  TRACE(7, "{} ctx::devices {} ctx::result {}", name(), context->device().size(),
        context->result());
  // No devices counts as a failure too. A context that has already failed runs no plug-in, so not
  // even the devices the peer did enumerate are touched.
  if (context->device().empty() || context->result() == Result::failure) return false;

  auto& loader = Brockle::DefaultPluginLoader();
  // Has to precede the loading: PlxPluginMain() takes no argument and fetches its context from the
  // loader.
  loader.context = context;
  loader.note.clear();
  Plugin::Impl::LoaderImpl::loadPlugins(loader.directory, "PlxPlugin", "", "", "");
  loader.note.clear();

  TRACE(7, "{} ctx::result {}", name(), context->result());
  return context->result() == Result::success;
}

}  // namespace Tarnwell::SSO
