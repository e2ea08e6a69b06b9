// The peer supervisor's partition of a switch. It finds the bridges that stand between the NTB
// window and the non-transparent devices, and hands them out together as a DeviceMap, which the
// switchover machine and the window share.
#pragma once

#include "chip/MEP.h"
#include "sso/Entities.h"

namespace Tarnwell::SSO {

class PeerDomain : public Nubo::Node {
 public:
  class PeerBridge;
  class USP;
  class VEP;
  class DSP;
  class DeviceMap;

  PeerDomain(Nubo::Ptr<Microsemi::MEP> mep, SwitchConfigPtr hwSwConfig,
             Microsemi::PartId peerPartId, DeviceConfigDirPtr pciDeviceConfigDir);
  NUBO_CREATOR(PeerDomain);

  const Nubo::String& name() const { return hwSwConfig_->name(); }

  // Each of these is null when the bridge is not configured, or the partition has no header for it.
  Nubo::Ptr<Pci::Hdr::Type1> brCsr(const Nubo::String& bridgeName) const;
  Nubo::Ptr<USP> usp() const;
  Nubo::Ptr<VEP> vep() const;
  Nubo::Ptr<DSP> dsp(const Nubo::String& ntdName) const;

  /// Null, with the reason logged, when any of the bridges is missing.
  Nubo::Ptr<DeviceMap> map() const;

 private:
  Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> bridgeAbove(
      const Nubo::String& pciDeviceName) const;

  Nubo::Ptr<Microsemi::MEP> mep_;
  SwitchConfigPtr hwSwConfig_;
  DeviceConfigDirPtr pciDeviceConfigDir_;
  Nubo::Ptr<Microsemi::GAS::PartCfg> partCfg_;
};

Nubo::Ptr<PeerDomain> peerDomainFactory(const Nubo::Ptr<Microsemi::MEP>& mep,
                                        const SwitchConfigPtr& hwSwConfig,
                                        Microsemi::PartId peerPartId,
                                        const DeviceConfigDirPtr& pciDeviceConfigDir);

class PeerDomain::DeviceMap : public Nubo::Node {
 public:
  using Dsps = std::map<Nubo::String, Nubo::Ptr<DSP>>;

  DeviceMap(Nubo::Ptr<USP> usp, Nubo::Ptr<VEP> vep, Dsps dsp);
  ~DeviceMap() override;

  /// Null for a device that was not configured when the map was made.
  Nubo::Ptr<DSP> dsp(const Nubo::String& ntdName) const;

  /// Tries every bridge, also after one has failed. Release must follow, whatever the result.
  bool acquire();
  void release();
  void aerCheck(bool verbose);

 private:
  template <class Step>
  void forEachBridge(Step step) const;

  Nubo::Ptr<USP> usp_;
  Nubo::Ptr<VEP> vep_;
  Dsps dsp_;
};

}  // namespace Tarnwell::SSO
