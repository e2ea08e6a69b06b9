// Programs BAR 2 of this partition's NT endpoint as a direct window into the peer's partition,
// onto one resource at a time. The NTB window drives it.
#pragma once

#include "chip/MEP.h"
#include "chip/ntb/ConfigSmBase.h"
#include "platform/framework/PlxPlugin.h"
#include "sso/Entities.h"

namespace Tarnwell::SSO {

class NtConfigSm : public Microsemi::NTB::ConfigSmBase {
 public:
  static constexpr Pci::BarNo ntBarNo{2};
  static constexpr U32 ntBarSize = 0x800000;

  /// Null, with the reason logged, when the switch cannot take part in a switchover.
  static Nubo::Ptr<NtConfigSm> fromMep(const Nubo::String& name,
                                       const Nubo::Ptr<Microsemi::MEP>& mep,
                                       const SwitchConfigPtr& hwSwConfig,
                                       const DeviceConfigDirPtr& pciDeviceConfigDir,
                                       const DeviceStatusDirPtr& pciDeviceStatusDir);

  NtConfigSm(const Nubo::Ptr<Microsemi::NTB::PartCtrl>& partCtrl, Microsemi::PartId peerPartId,
             Pci::Id hostBrAddr);
  NUBO_CREATOR(NtConfigSm);

  Microsemi::PartId peerPartId() const { return peerPartId_; }

  /// Whether the window's registers can describe a resource of that size.
  static bool canExpress(U64 size);
  /// Starts to point the window at `resource`, whose size it must be able to express.
  void resourceIs(const PlxPlugin::Resource& resource);

  /// Blocks until the machine has reached its target. False when it fails or takes too long.
  bool sync();

  Nubo::Ptr<Fru::HamImpl> ntbHamImpl(const Nubo::Ptr<Microsemi::MEP>& mep) const;

 private:
  bool update() override;
  void admitRequester(U16 row, Pci::Id requester);

  Microsemi::PartId peerPartId_;
  Pci::Id hostBrAddr_;
  PlxPlugin::Resource resource_;
  PlxPlugin::Resource programmed_;
};

Nubo::Ptr<NtConfigSm> ntConfigSmFactory(const Nubo::Ptr<Microsemi::NTB::PartCtrl>& partCtrl,
                                        Microsemi::PartId peerPartId, Pci::Id hostBrAddr);

}  // namespace Tarnwell::SSO
