#include "chip/ntb/NtbCfg.h"

namespace Microsemi::NTB {

NtbCfg::NtbCfg(Nubo::Ptr<Fru::HamImpl> hamImpl)
    : hamImpl_(std::move(hamImpl)), info_(Nubo::make<NtInfo>(*this)) {}

Nubo::Ptr<NtInfo> NtbCfg::infoIs(const Nubo::Ptr<NtbCfg>& ntbCfg) {
  NUBO_ASSERT(ntbCfg);
  if (!info_ || info_->ntbCfg() != ntbCfg) {
    infoDel();
    info_ = Nubo::make<NtInfo>(*ntbCfg);
  }
  return info_;
}

Nubo::Ptr<NtInfo> NtbCfg::infoDel() {
  if (info_) info_->ntbCfg_.reset();
  return std::exchange(info_, nullptr);
}

Nubo::Ptr<PartCtrl> NtbCfg::partCtrl(PartId partId) { return Nubo::make<PartCtrl>(this, partId); }

Nubo::Ptr<DbMsg> NtbCfg::dbMsg(PartId partId) { return Nubo::make<DbMsg>(this, partId); }

void NtbCfg::show(bool raw, bool all, bool third) const {
  if (info_) info_->show(raw, all, third);
}

Nubo::Ptr<NtbCfg> ntbCfgFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return NtbCfg::NtbCfgIs(hamImpl);
}

}  // namespace Microsemi::NTB
