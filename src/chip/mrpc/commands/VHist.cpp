#include "chip/mrpc/commands/VHist.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

constexpr int binCount = 64;

VHistOutput readHistogram(const Regs& regs) {
  OutputReader reader(regs);
  const auto head = reader.next<24>();
  VHistOutput output{.vHistStatus = head.at<3, VHistStatus>(),
                     .timeRemaining = head.at<4, U32>(),
                     .phyLaneId = head.at<12>(),
                     .vHistData = nullptr};
  if (output.vHistStatus != VHistStatus::VHistDone) return output;

  output.vHistData = Nubo::make<VHistData>();
  for (int i = 0; i < binCount; ++i) {
    const auto bin = reader.next<8>();
    output.vHistData->binDataIs({.address = bin.signedBits<1, 5, 0, VHistBinAddr>(),
                                 .binValue = bin.bits<3, 39, 0, U64>(),
                                 .overflow = bin.at<2, bool>()});
  }
  return output;
}

}  // namespace

Nubo::String valueToStrep(const Nubo::Ptr<VHistData>& data) {
  if (!data) return "null";
  Nubo::String text = "(";
  for (const auto& [address, bin] : data->binData()) text += valueToStrep(bin);
  return text + ")";
}

void sequenceToValue(Nubo::CharRange& text, Nubo::Ptr<VHistData>& data) {
  data.reset();
  if (text.skip("null")) return;
  text.expect("(");
  data = Nubo::make<VHistData>();
  while (!text.skip(")")) {
    VHistBinData bin;
    sequenceToValue(text, bin);
    data->binDataIs(bin);
  }
}

void VerticalHistogramRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd_);
}

void TriggerVHistRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  const auto timeHigh = static_cast<U8>(vhistCountTime_ >> 32);
  const auto timeLow = static_cast<U32>(vhistCountTime_);
  writeFields(*regs, asWord(subCmd()), zeros<4>, command(), asWord(phyLaneId_), asWord(timeHigh),
              timeLow);
}

bool TriggerVHistRequest::parseOutput(const Regs& regs) {
  output_ = readHistogram(regs);
  return true;
}

bool VHistStatusRequest::parseOutput(const Regs& regs) {
  output_ = readHistogram(regs);
  return true;
}

Nubo::Ptr<TriggerVHistRequest> triggerVHistRequestFactory(U8 phyLaneId, U64 vhistCountTime) {
  return Nubo::make<TriggerVHistRequest>(phyLaneId, vhistCountTime);
}

Nubo::Ptr<VHistStatusRequest> vHistStatusRequestFactory() {
  return Nubo::make<VHistStatusRequest>();
}

Nubo::Ptr<AbortVHistRequest> abortVHistRequestFactory() { return Nubo::make<AbortVHistRequest>(); }

}  // namespace Microsemi::MRPC
