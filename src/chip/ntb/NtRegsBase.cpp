#include "chip/ntb/NtRegsBase.h"

#include "chip/ntb/NtbCfg.h"

namespace Microsemi::NTB {

NtRegsBase::NtRegsBase(const NtbCfg& ntbCfg, std::string_view block, U32 base)
    : RegisterView(ntbCfg.hamImpl(), base),
      name_(fmt::format("{}.{}", ntbCfg.name(), block)),
      ntbCfg_(ntbCfg.self_) {}

Nubo::Ptr<NtbCfg> NtRegsBase::ntbCfg() const { return ntbCfg_.lock().get(); }

PartView::PartView(const Nubo::Ptr<NtbCfg>& ntbCfg, PartId partId, std::string_view block, U32 base)
    : NtRegsBase(*ntbCfg, fmt::format("{}[{}]", block, partId), base),
      keptAlive_(ntbCfg),
      partId_(partId) {}

PartView::~PartView() = default;

}  // namespace Microsemi::NTB
