#include "chip/mrpc/commands/RxPeak.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {

void SerDesRxPeakControlRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, phyPortId_, action_, genSel_, gen1Peak_, gen2Peak_, gen3Peak_);
}

bool SerDesRxPeakControlRequest::parseOutput(const Regs& regs) {
  const auto reply = OutputReader(regs).next<4>();
  const auto output = Nubo::make<SerDesRxPeakControlOutput>();
  output->genSetIs(reply.at<0, SerDesRxPeakGenSet>());
  output->gen1PeakIs(reply.at<1, SerDesRxPeakValue>());
  output->gen2PeakIs(reply.at<2, SerDesRxPeakValue>());
  output->gen3PeakIs(reply.at<3, SerDesRxPeakValue>());
  output_ = output;
  return true;
}

Nubo::Ptr<SerDesRxPeakControlRequest> serDesRxPeakControlRequestFactory(
    U8 phyPortId, SerDesRxPeakControlAction action, SerDesRxPeakGenSet genSel,
    SerDesRxPeakValue gen1Peak, SerDesRxPeakValue gen2Peak, SerDesRxPeakValue gen3Peak) {
  return Nubo::make<SerDesRxPeakControlRequest>(phyPortId, action, genSel, gen1Peak, gen2Peak,
                                                gen3Peak);
}

}  // namespace Microsemi::MRPC
