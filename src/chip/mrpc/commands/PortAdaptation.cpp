#include "chip/mrpc/commands/PortAdaptation.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

constexpr U8 maxLanes = 16;

}  // namespace

void EnablePortAdaptationObjsDumpRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, asWord(subCmd()), asWord(phyPortId_), asWord(enableDump_));
}

void DumpGen3TxObjsRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, asWord(subCmd()), asWord(phyPortId_));
}

bool DumpGen3TxObjsRequest::parseOutput(const Regs& regs) {
  transmitterObjs_ = Nubo::make<DumpGen3TxObjsOutput>();
  OutputReader reader(regs);
  for (U8 lane = 0; lane < maxLanes; ++lane) {
    const auto word = reader.next<4>();
    if (word.bits<0, 17, 0, U32>() == 0) break;  // A lane without coefficients ends the list.
    transmitterObjs_->txObjectsIs({.laneId = lane,
                                   .txC1 = word.bits<0, 5, 0>(),
                                   .txC2 = word.bits<0, 11, 6>(),
                                   .txC3 = word.bits<0, 17, 12>()});
  }
  return true;
}

Nubo::Ptr<EnablePortAdaptationObjsDumpRequest> enablePortAdaptationObjsDumpRequestFactory(
    U8 phyPortId, bool enableDump) {
  return Nubo::make<EnablePortAdaptationObjsDumpRequest>(phyPortId, enableDump);
}

Nubo::Ptr<DumpGen3TxObjsRequest> dumpGen3TxObjsRequestFactory(U8 phyPortId) {
  return Nubo::make<DumpGen3TxObjsRequest>(phyPortId);
}

}  // namespace Microsemi::MRPC
