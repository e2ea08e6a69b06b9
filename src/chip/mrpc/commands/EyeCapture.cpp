#include "chip/mrpc/commands/EyeCapture.h"

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

LinkPcieGen rateOf(U16 code) {
  switch (code) {
    case 0x10: return LinkPcieGen::PcieGen1;
    case 0x100: return LinkPcieGen::PcieGen2;
    case 0x1000: return LinkPcieGen::PcieGen3;
    default: return LinkPcieGen::PcieGenUndefined;
  }
}

}  // namespace

void EyeCaptureRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, phyPortId_, portLaneId_, laneAmount_);
}

bool EyeCaptureRequest::parseOutput(const Regs& regs) {
  const auto output = Nubo::make<EyeCaptureOutput>();
  OutputReader reader(regs);
  for (U8 i = 0; i < laneAmount_; ++i) {
    const auto lane = static_cast<U8>(portLaneId_ + i);
    const auto record = reader.next<116>();
    const auto rateCode = record.at<106, U16>();
    const auto rate = rateOf(rateCode);
    if (rate == LinkPcieGen::PcieGenUndefined) {
      TRACE(0, "Invalid rate code {} for phyPortId {} portLaneId {}", rateCode, phyPortId_, lane);
      return false;
    }
    output->eyeCaptureIs({.portLaneId = lane,
                          .dpFfeB = record.signedBits<88, 13, 7, S8>(),
                          .dfeCoef0 = record.signedBits<92, 8, 0, S16>(),
                          .dfeCoef1 = record.signedBits<92, 17, 9, S16>(),
                          .dfeCoef2 = record.signedBits<92, 26, 18, S16>(),
                          .gain = record.bits<100, 4, 0>(),
                          .targetAmp = record.bits<100, 18, 13>(),
                          .adcMapScale = record.bits<100, 22, 19>(),
                          .rate = rate});
  }
  output_ = output;
  return true;
}

Nubo::Ptr<EyeCaptureRequest> eyeCaptureRequestFactory(U8 phyPortId, U8 portLaneId, U8 laneAmount) {
  return Nubo::make<EyeCaptureRequest>(phyPortId, portLaneId, laneAmount);
}

}  // namespace Microsemi::MRPC
