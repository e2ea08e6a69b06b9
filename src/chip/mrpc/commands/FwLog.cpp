#include "chip/mrpc/commands/FwLog.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {

void AppLogReadRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd_, dumpType_, zeros<6>, count_, zeros<4>, start_);
}

bool AppLogReadRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  const auto head = reader.next<32>();
  const auto output = appLogReadOutputFactory();
  output->subCmdIs(head.at<0, AppLogCommand>());
  output->dumpTypeIs(head.at<1, AppLogDumpType>());
  output->totalIs(head.at<4, U32>());
  output->retrievedIs(head.at<8, U32>());
  output->remainingIs(head.at<12, U32>());
  output->nextStartIs(head.at<16, U32>());
  output->logStringIs(reader.readText(output->retrieved()));
  output_ = output;
  return true;
}

void FatalErrLogReadRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd_, zeros<3>, offset_, length_);
}

bool FatalErrLogReadRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  const auto head = reader.next<12>();
  const auto output = fatalErrLogReadOutputFactory();
  output->subCmdIs(head.at<0, FatalErrLogCommand>());
  output->retrievedIs(head.at<4, U32>());
  output->remainingIs(head.at<8, U32>());
  output->logStringIs(reader.readText(output->retrieved()));
  output_ = output;
  return true;
}

Nubo::Ptr<AppLogReadRequest> appLogReadRequestFactory(AppLogCommand subCmd, AppLogDumpType dumpType,
                                                      U32 count, U32 start) {
  return Nubo::make<AppLogReadRequest>(subCmd, dumpType, count, start);
}

Nubo::Ptr<AppLogReadOutput> appLogReadOutputFactory() { return Nubo::make<AppLogReadOutput>(); }

Nubo::Ptr<FatalErrLogReadRequest> fatalErrLogReadRequestFactory(FatalErrLogCommand subCmd,
                                                                U32 offset, U32 length) {
  return Nubo::make<FatalErrLogReadRequest>(subCmd, offset, length);
}

Nubo::Ptr<FatalErrLogReadOutput> fatalErrLogReadOutputFactory() {
  return Nubo::make<FatalErrLogReadOutput>();
}

}  // namespace Microsemi::MRPC
