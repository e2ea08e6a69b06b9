// The switchover plug-ins of one switch, and the drivers of the devices that they have acquired and
// not yet released. The switchover machine owns it.
#pragma once

#include "platform/framework/SsoPlugin.h"
#include "sso/PciAccess.h"

namespace Tarnwell::SSO {

class MicrosemiPlugins : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(Action, U8, (Acquire, 0), (Release, 1));

  /// Empty for the loader's default.
  static constexpr auto pluginDir = "";

  /// Loads the plug-ins.
  MicrosemiPlugins(SwitchConfigPtr hwSwConfig, DeviceStatusDirPtr peerPciDeviceStatusDir,
                   Nubo::Ptr<PlxPlugin::NtbWindow> ntbWindow);
  NUBO_CREATOR(MicrosemiPlugins);

  /// False when the device cannot be reached or its driver fails; true for one without a driver.
  bool run(const NtdPtr& ntd, Action action, PciAccess::Type type);

 private:
  void loadPlugins();
  Nubo::Ptr<PciAccess> makeAccess(const NtdPtr& ntd, PciAccess::Type type) const;
  bool runAction(const NtdPtr& ntd, Action action, const PciAccess& access);
  bool acquire(const NtdPtr& ntd, const PciAccess& access);
  bool release(const NtdPtr& ntd, const PciAccess& access);
  bool ntdDriverHas(const Nubo::String& name) const { return ntdDriver_.contains(name); }

  SwitchConfigPtr hwSwConfig_;
  DeviceStatusDirPtr peerPciDeviceStatusDir_;
  Nubo::Ptr<PlxPlugin::NtbWindow> ntbWindow_;
  Nubo::Ptr<SsoPlugin::PluginContext> pluginCtx_ = Nubo::make<SsoPlugin::PluginContext>();
  std::map<Nubo::String, Nubo::Ptr<SsoPlugin::NtdDriver>> ntdDriver_;
};

Nubo::Ptr<MicrosemiPlugins> microsemiPluginsFactory(
    const SwitchConfigPtr& hwSwConfig, const DeviceStatusDirPtr& peerPciDeviceStatusDir,
    const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow);

}  // namespace Tarnwell::SSO
