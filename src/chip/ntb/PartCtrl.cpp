#include "chip/ntb/PartCtrl.h"

#include "chip/ntb/Trace.h"

namespace Microsemi::NTB {
namespace {

constexpr U32 blockOffset(PartId partId) {
  return 0x4000 + 0x2000 * U32{static_cast<U8>(partId.value())};
}

constexpr U32 barSetupOffset(Pci::BarNo bar) { return 0x40 + 16 * U32{bar.value()}; }

}  // namespace

PartCtrl::PartCtrl(const Nubo::Ptr<NtbCfg>& ntbCfg, PartId partId)
    : PartView(ntbCfg, partId, "partCtrl", blockOffset(partId)) {}

void PartCtrl::opIs(Op op) {
  TRACE(7, "{}.opIs({})", name(), op.code());
  write(0x04, op);
}

PartCtrl::BarSetup PartCtrl::barSetup(Pci::BarNo bar) const {
  const U32 offset = barSetupOffset(bar);
  BarSetup entry;
  entry.dw0 = read<U32>(offset);
  entry.dw1 = read<U32>(offset + 4);
  entry.qw2 = read<U64>(offset + 8);
  return entry;
}

void PartCtrl::barSetupIs(Pci::BarNo bar, const BarSetup& entry) {
  const U32 offset = barSetupOffset(bar);
  write(offset, entry.dw0);
  write(offset + 4, entry.dw1);
  write(offset + 8, entry.qw2);
}

PartCtrl::BarSetup PartCtrl::barSetupDel(Pci::BarNo bar) {
  const auto old = barSetup(bar);
  barSetupIs(bar, {});
  return old;
}

PartCtrl::BarSetupExt PartCtrl::barSetupExtDel(Pci::BarNo bar) {
  const auto old = barSetupExt(bar);
  barSetupExtIs(bar, {});
  return old;
}

PartCtrl::ReqIdTableEntry PartCtrl::reqIdTableDel(ReqIdTableIdx index) {
  const auto old = reqIdTable(index);
  reqIdTableIs(index, {});
  return old;
}

PartCtrl::LutTableEntry PartCtrl::lutTableDel(LutTableIdx index) {
  const auto old = lutTable(index);
  lutTableIs(index, {});
  return old;
}

}  // namespace Microsemi::NTB
