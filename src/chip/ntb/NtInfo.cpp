#include "chip/ntb/NtInfo.h"

namespace Microsemi::NTB {

NtInfo::PartMap NtInfo::epMap() const {
  const U32 high = read<U32>(0x08);
  return PartMap::fromU32s(read<U32>(0x04), high);
}

NtInfo::EpInfo NtInfo::epInfo(PartId partId) const {
  const U32 entry = element(0x20, 16, static_cast<U8>(partId.value()));
  EpInfo info;
  info.dw2 = read<U32>(entry + 8);
  info.dw1 = read<U32>(entry + 4);
  info.dw0 = read<U32>(entry);
  return info;
}

}  // namespace Microsemi::NTB
