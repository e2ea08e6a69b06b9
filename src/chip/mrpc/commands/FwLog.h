// The commands that read the firmware's application log and its saved fatal-error records. A long
// log takes several requests: each output says how much remains.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"

namespace Microsemi::MRPC {

NUBO_ENUM(AppLogCommand, U8, (AppLogReadRam, 0), (AppLogReadFlash, 1));
NUBO_ENUM(AppLogDumpType, U8, (DumpHead, 0), (DumpTail, 1));
NUBO_ENUM(FatalErrLogCommand, U8, (ReadFlashMemLog, 2), (ReadFlashRegCtx, 3),
          (ReadFlashThrStack, 4), (ReadFlashSysStack, 5), (ReadFlashThrInfo, 6));

class AppLogReadOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(AppLogReadOutput);
  MRPC_MUTABLE_FIELD(AppLogCommand, subCmd);
  MRPC_MUTABLE_FIELD(AppLogDumpType, dumpType);
  MRPC_MUTABLE_FIELD(U32, total);
  MRPC_MUTABLE_FIELD(U32, retrieved);
  MRPC_MUTABLE_FIELD(U32, remaining);
  /// The `start` of the request that continues this one.
  MRPC_MUTABLE_FIELD(U32, nextStart);
  MRPC_MUTABLE_FIELD(Nubo::String, logString);
};

class FatalErrLogReadOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(FatalErrLogReadOutput);
  MRPC_MUTABLE_FIELD(FatalErrLogCommand, subCmd, FatalErrLogCommand::ReadFlashMemLog);
  /// By how much the next request advances its `offset`.
  MRPC_MUTABLE_FIELD(U32, retrieved);
  MRPC_MUTABLE_FIELD(U32, remaining);
  MRPC_MUTABLE_FIELD(Nubo::String, logString);
};

class AppLogReadRequest : public Request {
 public:
  /// The `start` of a request that continues no other.
  static constexpr U32 startInvalid = 0xFFFFFFFF;

  AppLogReadRequest(AppLogCommand subCmd, AppLogDumpType dumpType, U32 count, U32 start)
      : Request(Command::MRPC_FWLOGRD),
        subCmd_(subCmd),
        dumpType_(dumpType),
        count_(count),
        start_(start) {}
  NUBO_CREATOR(AppLogReadRequest);

  MRPC_FIELD(AppLogCommand, subCmd);
  MRPC_FIELD(AppLogDumpType, dumpType);
  MRPC_FIELD(U32, count);
  MRPC_FIELD(U32, start);
  MRPC_FIELD(Nubo::Ptr<AppLogReadOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class FatalErrLogReadRequest : public Request {
 public:
  FatalErrLogReadRequest(FatalErrLogCommand subCmd, U32 offset, U32 length)
      : Request(Command::MRPC_FWLOGRD), subCmd_(subCmd), offset_(offset), length_(length) {}
  NUBO_CREATOR(FatalErrLogReadRequest);

  MRPC_FIELD(FatalErrLogCommand, subCmd);
  MRPC_FIELD(U32, offset);
  MRPC_FIELD(U32, length);
  MRPC_FIELD(Nubo::Ptr<FatalErrLogReadOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<AppLogReadRequest> appLogReadRequestFactory(AppLogCommand subCmd, AppLogDumpType dumpType,
                                                      U32 count, U32 start);
Nubo::Ptr<AppLogReadOutput> appLogReadOutputFactory();
Nubo::Ptr<FatalErrLogReadRequest> fatalErrLogReadRequestFactory(FatalErrLogCommand subCmd,
                                                                U32 offset, U32 length);
Nubo::Ptr<FatalErrLogReadOutput> fatalErrLogReadOutputFactory();

}  // namespace Microsemi::MRPC
