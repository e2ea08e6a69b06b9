/*
 * Opens the top configuration block and looks up the physical port of a port function.
 */
#include "chip/gas/TopCfg.h"

namespace Microsemi::GAS {

PhyPortId TopCfg::pffInstPhyPortId(PffInstId instance) const {
  if (!instance.isValid()) Nubo::RangeException::throwException("PffInstId(0xffffffff) == undef");
  // Entries are one byte apart, so instance 5 is read at 0x0F.
  return read<PhyPortId>(element(0x0A, 1, instance));
}

Nubo::Ptr<TopCfg> topCfgFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return TopCfg::TopCfgIs(hamImpl);
}

}  // namespace Microsemi::GAS
