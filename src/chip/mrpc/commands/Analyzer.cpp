#include "chip/mrpc/commands/Analyzer.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {

void AnalyzerConfigRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, SubCommand::MRPC_ANL_ARAM_CFG, asWord(stackId()), asWord(portMask_), trigMask_,
              asWord(tlpFill_));
}

void AnalyzerOperationRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, SubCommand::MRPC_ANL_ARAM_OP, asWord(stackId()), operation_);
}

void AnalyzerStatusRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, SubCommand::MRPC_ANL_STAT_DUMP, asWord(stackId()));
}

bool AnalyzerStatusRequest::parseOutput(const Regs& regs) {
  output_ = analyzerStatusOutputFactory();
  const auto reply = OutputReader(regs).next<20>();
  output_->statusIs(reply.bits<0, 15, 0, AnalyzerStatus>());
  output_->stackIdIs(reply.at<2, StackId>());
  output_->portMaskIs(reply.at<5>());
  output_->tlpFillIs(reply.bits<6, 15, 6, AnalyzerTlpFill>());
  output_->trigMaskIs(reply.at<8, U32>());
  output_->trigAddrIs(reply.bits<12, 7, 0, AnalyzerAramAddr>());
  output_->startAddrIs(reply.bits<12, 17, 10, AnalyzerAramAddr>());
  output_->validWordsIs(reply.bits<12, 31, 22, U16>());
  output_->preTrigNumIs(reply.at<16, U16>());
  output_->postTrigNumIs(reply.at<18, U16>());
  return true;
}

void AnalyzerDataRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, SubCommand::MRPC_ANL_DATA_DUMP, asWord(stackId()), asWord(dumpAddr_),
              asWord(dumpCount_));
}

bool AnalyzerDataRequest::parseOutput(const Regs& regs) {
  output_ = analyzerDataOuputFactory();
  OutputReader reader(regs);
  for (U16 i = 0; i < dumpCount_.value(); ++i) {
    const auto record = reader.next<28>();
    output_->tlpIs({.dw0 = record.at<0, U32>(),
                    .dw1 = record.at<4, U32>(),
                    .dw2 = record.at<8, U32>(),
                    .dw3 = record.at<12, U32>(),
                    .flags = record.bits<16, 5, 0>(),
                    .sidebandSignals = record.bits<16, 15, 6, U16>(),
                    .portId = record.bits<16, 18, 16>(),
                    .timestamp = record.bits<20, 33, 0, AnalyzerTimestamp>(),
                    .trigCursor = record.bits<24, 15, 15, bool>(),
                    .aramAddr = record.bits<24, 31, 16, AnalyzerAramAddr>()});
  }
  return true;
}

Nubo::Ptr<AnalyzerConfigRequest> analyzerConfigRequestFactory(StackId stackId, U8 portMask,
                                                              U32 trigMask,
                                                              AnalyzerTlpFill tlpFill) {
  return Nubo::make<AnalyzerConfigRequest>(stackId, portMask, trigMask, tlpFill);
}

Nubo::Ptr<AnalyzerOperationRequest> analyzerOperationRequestFactory(StackId stackId,
                                                                    AnalyzerOp operation) {
  return Nubo::make<AnalyzerOperationRequest>(stackId, operation);
}

Nubo::Ptr<AnalyzerStatusRequest> analyzerStatusRequestFactory(StackId stackId) {
  return Nubo::make<AnalyzerStatusRequest>(stackId);
}

Nubo::Ptr<AnalyzerStatusOutput> analyzerStatusOutputFactory() {
  return Nubo::make<AnalyzerStatusOutput>();
}

Nubo::Ptr<AnalyzerDataRequest> analyzerDataRequestFactory(StackId stackId,
                                                          AnalyzerAramAddr dumpAddr,
                                                          AnalyzerDumpCount dumpCount) {
  return Nubo::make<AnalyzerDataRequest>(stackId, dumpAddr, dumpCount);
}

Nubo::Ptr<AnalyzerDataOuput> analyzerDataOuputFactory() { return Nubo::make<AnalyzerDataOuput>(); }

}  // namespace Microsemi::MRPC
