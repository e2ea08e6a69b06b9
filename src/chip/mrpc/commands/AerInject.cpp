#include "chip/mrpc/commands/AerInject.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC::AerInject {

void Request::writeInput(const Nubo::Ptr<Regs>& regs) const {
  // A number beyond the status register selects no error at all, rather than some other one.
  const U32 errorMask = error_ < 32 ? 1U << error_ : 0;
  writeFields(*regs, errorType_, phyPortId_, zeros<2>, errorMask, hdr0_, hdr1_, hdr2_, hdr3_);
}

Nubo::Ptr<CorrErrorRequest> corrErrorRequestFactory(PhyPortId phyPortId, CorrErrors corrError) {
  return Nubo::make<CorrErrorRequest>(phyPortId, corrError);
}

Nubo::Ptr<UncorrErrorRequest> uncorrErrorRequestFactory(PhyPortId phyPortId,
                                                        UncorrErrors uncorrError) {
  return Nubo::make<UncorrErrorRequest>(phyPortId, uncorrError);
}

}  // namespace Microsemi::MRPC::AerInject
