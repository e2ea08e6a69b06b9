// The NTB information block: which partitions have an NT endpoint, and which others each can reach.
// Its NtbCfg owns it.
#pragma once

#include "chip/ntb/NtRegsBase.h"
#include "chip/pci/Id.h"
#include "chip/types/PartMap.h"
#include "platform/runtime/Record.h"

namespace Microsemi::NTB {

class NtInfo : public NtRegsBase {
 public:
  struct PartMap : PartMapBase<PartMap> {
    using PartMapBase::PartMapBase;
    static constexpr auto typeName = "Microsemi::NTB::NtInfo::PartMap";
  };

  struct EpInfo {
    U32 dw0 = 0;
    U32 dw1 = 0;
    U32 dw2 = 0;
    NUBO_RECORD(EpInfo, dw0, dw1, dw2);

    NUBO_BITS_OF(dw0, crossLink, 0, 0, bool);
    PartMap dstMap() const { return PartMap::fromU32s(dw1, dw2); }
  };

  explicit NtInfo(const NtbCfg& ntbCfg) : NtRegsBase(ntbCfg, "info", 0) {}

  CHIP_REG(partCount, 0x00, U8);
  CHIP_REG(localPartId, 0x01, PartId);
  CHIP_REG(localPartIdRaw, 0x01, U8);
  CHIP_REG(requesterId, 0x0C, Pci::Id);

  // Both read their last word first.
  PartMap epMap() const;
  EpInfo epInfo(PartId partId) const;

  using NtRegsBase::show;
  void show(bool raw, bool all, bool) const override;
};

}  // namespace Microsemi::NTB
