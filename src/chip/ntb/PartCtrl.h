// The control block of one partition's NT endpoint. Its tables may be programmed only while the
// switch holds the partition locked; ConfigSmBase sees to that.
#pragma once

#include "chip/ntb/NtRegsBase.h"
#include "chip/ntb/PartCtrlTypes.h"

namespace Microsemi::NTB {

class PartCtrl : public PartView, public PartCtrlTypes {
 public:
  PartCtrl(const Nubo::Ptr<NtbCfg>& ntbCfg, PartId partId);

  CHIP_REG(status, 0x00, Status);
  CHIP_REG(op, 0x04, Op);
  CHIP_REG(ctrl, 0x08, Ctrl);
  CHIP_REG(barSetupInfo, 0x0C, BarSetupInfo);
  CHIP_REG(barSetupErrorInfo, 0x10, BarSetupErrorInfo);
  CHIP_REG(lutTableInfo, 0x14, LutTableInfo);
  CHIP_REG(lutTableErrorInfo, 0x18, LutTableErrorInfo);
  CHIP_REG(reqIdTableInfo, 0x1C, ReqIdTableInfo);
  CHIP_REG(reqIdTableErrorInfo, 0x20, ReqIdTableErrorInfo);
  CHIP_REG_ARRAY_RW(barSetupExt, Pci::BarNo, 0xA0, 16, BarSetupExt);
  CHIP_REG_ARRAY_RW(reqIdTable, ReqIdTableIdx, 0x400, 4, ReqIdTableEntry);
  CHIP_REG_ARRAY_RW(lutTable, LutTableIdx, 0x1000, 8, LutTableEntry);

  /// Starts an operation; `status()` shows its progress.
  void opIs(Op op);

  BarSetup barSetup(Pci::BarNo bar) const;
  void barSetupIs(Pci::BarNo bar, const BarSetup& entry);

  // Each clears the entry and returns what it held.
  BarSetup barSetupDel(Pci::BarNo bar);
  BarSetupExt barSetupExtDel(Pci::BarNo bar);
  ReqIdTableEntry reqIdTableDel(ReqIdTableIdx index);
  LutTableEntry lutTableDel(LutTableIdx index);

  using NtRegsBase::show;
  void show(bool raw, bool all, bool) const override;
};

}  // namespace Microsemi::NTB
