// The window of the switch's non-transparent bridging (NTB) registers, and the maker of its views:
// one information block for the switch, then a control block for each partition.
#pragma once

#include "chip/ntb/NtInfo.h"
#include "chip/ntb/PartCtrl.h"

namespace Microsemi::NTB {

class NtbCfg : public Nubo::Node {
 public:
  explicit NtbCfg(Nubo::Ptr<Fru::HamImpl> hamImpl);
  NUBO_CREATOR(NtbCfg);

  const Nubo::Ptr<Fru::HamImpl>& hamImpl() const { return hamImpl_; }
  Nubo::String name() const { return hamImpl_ ? hamImpl_->name() : ""; }

  const Nubo::Ptr<NtInfo>& info() const { return info_; }
  /// Holds a view of `ntbCfg`'s information block: the present one if it is that already.
  Nubo::Ptr<NtInfo> infoIs(const Nubo::Ptr<NtbCfg>& ntbCfg);
  /// The view stays usable, without an NtbCfg.
  Nubo::Ptr<NtInfo> infoDel();

  Nubo::Ptr<PartCtrl> partCtrl(PartId partId);
  Nubo::Ptr<DbMsg> dbMsg(PartId partId);

  void show(bool raw, bool all, bool third) const;

 private:
  friend class NtRegsBase;

  // Owns nothing. The views' back references are weak pointers to it, and so end with this object.
  std::shared_ptr<NtbCfg> self_{this, [](NtbCfg*) {}};
  Nubo::Ptr<Fru::HamImpl> hamImpl_;
  Nubo::Ptr<NtInfo> info_;
};

Nubo::Ptr<NtbCfg> ntbCfgFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Microsemi::NTB
