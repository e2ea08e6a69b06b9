/*
 * Opens a partition's block and copies out its binding completion data, word n of which lies at
 * 0x170 + 8 * n.
 */
#include "chip/gas/PartCfg.h"

namespace Microsemi::GAS {

PartCfg::PartBindingCplData PartCfg::partBindingCplData() const {
  PartBindingCplData data;
  data.qw4 = read<U64>(0x190);
  data.qw3 = read<U64>(0x188);
  data.qw2 = read<U64>(0x180);
  data.qw1 = read<U64>(0x178);
  data.qw0 = read<U64>(0x170);
  return data;
}

Nubo::Ptr<PartCfg> partCfgFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return PartCfg::PartCfgIs(hamImpl);
}

}  // namespace Microsemi::GAS
