// The switch's top configuration: its stacks, its partitions and its port functions.
#pragma once

#include "chip/gas/RegsBase.h"
#include "chip/types/Ids.h"

namespace Microsemi::GAS {

class TopCfg : public RegsBase {
 public:
  using RegsBase::RegsBase;
  NUBO_CREATOR(TopCfg);

  CHIP_REG(stacksValid, 0x00, U8);
  CHIP_REG_ARRAY(stackPortsValid, U8, 0x01, 1, U8);
  CHIP_REG(partCount, 0x07, U8);
  CHIP_REG(localPartId, 0x08, PartId);
  CHIP_REG(pffInstCount, 0x09, U8);

  /// Raises the range error for the undefined instance.
  PhyPortId pffInstPhyPortId(PffInstId instance) const;
};

Nubo::Ptr<TopCfg> topCfgFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Microsemi::GAS
