// Stops the DMA of a switch's non-transparent devices while they still belong to the peer: it
// describes them to the PLX plug-ins and runs those. The switchover machine owns it.
#pragma once

#include "sso/NtConfigSm.h"
#include "sso/PeerDomain.h"

namespace Tarnwell::SSO {

class DmaAbort : public Nubo::Node {
 public:
  /// The one window of a switch, shared by the plug-ins of both families.
  class NtbWindow : public PlxPlugin::NtbWindow {
   public:
    NtbWindow(Nubo::Ptr<Fru::HamImpl> hamImpl, Nubo::Ptr<NtConfigSm> ntConfigSm,
              Nubo::Ptr<PeerDomain::DeviceMap> pdm);
    NUBO_CREATOR(NtbWindow);

    Nubo::String name() const { return ntConfigSm_->name(); }
    bool map(const PlxPlugin::Resource& resource) override;

   private:
    Nubo::Ptr<NtConfigSm> ntConfigSm_;
    Nubo::Ptr<PeerDomain::DeviceMap> pdm_;
  };

  static Nubo::Ptr<NtbWindow> ntbWindowFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl,
                                               const Nubo::Ptr<NtConfigSm>& ntConfigSm,
                                               const Nubo::Ptr<PeerDomain::DeviceMap>& pdm);

  DmaAbort(Nubo::Ptr<NtConfigSm> ntConfigSm, Nubo::Ptr<PlxPlugin::NtbWindow> ntbWindow,
           SwitchConfigPtr hwSwConfig, DeviceConfigDirPtr pciDeviceConfigDir,
           DeviceStatusDirPtr peerPciDeviceStatusDir);
  ~DmaAbort() override;
  NUBO_CREATOR(DmaAbort);

  const Nubo::String& name() const { return hwSwConfig_->name(); }
  const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow() const { return ntbWindow_; }
  const SwitchConfigPtr& hwSwConfig() const { return hwSwConfig_; }
  const DeviceStatusDirPtr& peerPciDeviceStatusDir() const { return peerPciDeviceStatusDir_; }

  /// Its result is a failure already when the peer has not enumerated one of the devices.
  Nubo::Ptr<PlxPlugin::PluginContext> pluginContext() const;
  bool run(const Nubo::Ptr<PlxPlugin::PluginContext>& context) const;

 private:
  Nubo::Ptr<NtConfigSm> ntConfigSm_;
  Nubo::Ptr<PlxPlugin::NtbWindow> ntbWindow_;
  SwitchConfigPtr hwSwConfig_;
  DeviceConfigDirPtr pciDeviceConfigDir_;
  DeviceStatusDirPtr peerPciDeviceStatusDir_;
};

Nubo::Ptr<DmaAbort> dmaAbortFactory(const Nubo::Ptr<NtConfigSm>& ntConfigSm,
                                    const Nubo::Ptr<PlxPlugin::NtbWindow>& ntbWindow,
                                    const SwitchConfigPtr& hwSwConfig,
                                    const DeviceConfigDirPtr& pciDeviceConfigDir,
                                    const DeviceStatusDirPtr& peerPciDeviceStatusDir);

}  // namespace Tarnwell::SSO
