// The commands of the LTSSM monitor: a recorder in the firmware, one for each port, that logs every
// change of the link's training state with a timer count.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Ltssm.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Record.h"
#include "platform/runtime/Value.h"

namespace Microsemi::MRPC {

// Selects the operation within the single MRPC command that all monitor requests share. The
// numbers are sent to the firmware, so they must keep their values.
NUBO_ENUM(LTMonCommand, U8, (LtMonBasicConfig, 1), (LtMonReset, 2), (LtMonTriggerConfig, 3),
          (LtMonModeConfig, 4), (LtMonStatus, 5), (LtMonFreeze, 6), (LtMonLogDump, 7),
          (LtMonRelease, 8));

NUBO_ENUM(LTMonResult, U32, (LTMonSuccess, 0), (LTMonPhyPortInactive, 0x110001),
          (LTMonTriggerCondInvalid, 0x110002), (LTMonTriggerModeInvalid, 0x110003),
          (LTMonSrcStateInvalid, 0x110004), (LTMonDstStateInvalid, 0x110005),
          (LTMonAccessRefused, 0x110005));

NUBO_ENUM(LTMonMode, U8, (LTMonCapture, 0), (LTMonTrigger, 1));
NUBO_ENUM(LTMonFreezeAction, U8, (LTMonFreezeUnfreeze, 0), (LTMonFreezeFreeze, 1));
// Counts from 0, unlike LinkPcieGen of the link status command, which counts from 1. A plain cast
// between the two would be off by one: 2 is 8G here but PcieGen2 there. The four values fill the
// 2-bit field of LTMonLog exactly.
NUBO_ENUM(LTMonLinkRate, U8, (LinkRate_2G5, 0), (LinkRate_5G, 1), (LinkRate_8G, 2),
          (LinkRate_16G, 3));

// Held by value in LTMonStatusRequest, so before a reply is parsed it reads as false and 0.
struct LTMonStatus {
  bool rollover = false;
  U8 logNum = 0;
  NUBO_RECORD(LTMonStatus, rollover, logNum);
};

/// One recorded transition.
struct LTMonLog : Nubo::Register<LTMonLog, U32> {
  using Register::Register;
  // The accessors cut one 32-bit word into fields; bits 2 to 0, 11 and 12 belong to none of them.
  // For example, 0x0002C188 has minor state 1, major state 3 (L0), link rate 2 (LinkRate_8G) and
  // timer count 5, which makes the state L0_L0.
  NUBO_BITS(minorState, 6, 3, U8);
  // Four bits can hold up to 15, but the named major states end at 10, so a value from the
  // firmware may have no name.
  NUBO_BITS(majorState, 10, 7, LTSSM::MajorState);
  NUBO_BITS(linkRate, 14, 13, LTMonLinkRate);
  // 17 bits wide, so the largest count is 131071.
  NUBO_BITS(timerCnt, 31, 15, U32);

  // A minor state means something only together with its major state: minor 1 is Detect_Quiet
  // under Detect, but L0_L0 under L0. Use this pair rather than the minor number alone.
  constexpr LTSSM::State state() const { return {majorState(), minorState()}; }
};

// Holds only the entries of the dump that was asked for. Reading another index with log(key) gives
// a default entry, not an error, so use logHas or logGet to tell a missing entry from a recorded
// one.
class LTMonLogDumpOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(LTMonLogDumpOutput);
  /// By their index in the recorder's log.
  MRPC_MAP(U8, LTMonLog, log);
};

// Has setters because LTMonFreezeRequest::parseOutput, in another class, fills it from the reply.
class LTMonFreezeOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(LTMonFreezeOutput);
  MRPC_MUTABLE_FIELD(U8, majorStateIgnore);
  MRPC_MUTABLE_FIELD(U16, minorStateIgnore);
};

// Common base that fixes the MRPC command code. The derived classes differ in the sub-command and
// arguments they write and in whether they parse a reply.
class LTMonRequest : public Request {
 public:
  LTMonRequest() : Request(Command::MRPC_DIAG_PORT_LTMON) {}
  NUBO_CREATOR(LTMonRequest);

  // Takes the number from the completion, so call it only once the request has completed.
  LTMonResult result() const { return LTMonResult{completion()->result()}; }
};

class LTMonBasicConfigRequest : public LTMonRequest {
 public:
  LTMonBasicConfigRequest(U8 phyPortId, bool wrap, U8 cntTick, bool majorStateIgnore,
                          U16 minorStateIgnore)
      : phyPortId_(phyPortId),
        wrap_(wrap),
        cntTick_(cntTick),
        majorStateIgnore_(majorStateIgnore),
        minorStateIgnore_(minorStateIgnore) {}
  NUBO_CREATOR(LTMonBasicConfigRequest);

  // These fields have a getter but no setter, so the arguments stay as the constructor set them.
  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(bool, wrap);
  MRPC_FIELD(U8, cntTick);
  // A single flag here, but a U8 in LTMonFreezeRequest and its output. Don't pass one for the
  // other: any nonzero U8 would turn into true.
  MRPC_FIELD(bool, majorStateIgnore);
  MRPC_FIELD(U16, minorStateIgnore);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class LTMonResetRequest : public LTMonRequest {
 public:
  explicit LTMonResetRequest(U8 phyPortId) : phyPortId_(phyPortId) {}
  NUBO_CREATOR(LTMonResetRequest);

  MRPC_FIELD(U8, phyPortId);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class LTMonTriggerConfigRequest : public LTMonRequest {
 public:
  LTMonTriggerConfigRequest(U8 phyPortId, U8 trigCondId, U8 trigMode, LTSSM::MajorState srcState,
                            LTSSM::MajorState dstState)
      : phyPortId_(phyPortId),
        trigCondId_(trigCondId),
        trigMode_(trigMode),
        srcState_(srcState),
        dstState_(dstState) {}
  NUBO_CREATOR(LTMonTriggerConfigRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(U8, trigCondId);
  // A raw byte, not the LTMonMode that LTMonModeConfigRequest takes. Neither it nor trigCondId is
  // checked on this side; LTMonResult has codes for an invalid condition and an invalid mode.
  MRPC_FIELD(U8, trigMode);
  MRPC_FIELD(LTSSM::MajorState, srcState);
  MRPC_FIELD(LTSSM::MajorState, dstState);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class LTMonModeConfigRequest : public LTMonRequest {
 public:
  LTMonModeConfigRequest(U8 phyPortId, LTMonMode mode) : phyPortId_(phyPortId), mode_(mode) {}
  NUBO_CREATOR(LTMonModeConfigRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(LTMonMode, mode);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class LTMonStatusRequest : public LTMonRequest {
 public:
  explicit LTMonStatusRequest(U8 phyPortId) : phyPortId_(phyPortId) {}
  NUBO_CREATOR(LTMonStatusRequest);

  MRPC_FIELD(U8, phyPortId);
  // Kept as a value, while the freeze and log dump requests hold their output through a pointer.
  MRPC_FIELD(LTMonStatus, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class LTMonFreezeRequest : public LTMonRequest {
 public:
  LTMonFreezeRequest(U8 phyPortId, LTMonFreezeAction action, U8 majorStateIgnore,
                     U16 minorStateIgnore)
      : phyPortId_(phyPortId),
        action_(action),
        majorStateIgnore_(majorStateIgnore),
        minorStateIgnore_(minorStateIgnore) {}
  NUBO_CREATOR(LTMonFreezeRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(LTMonFreezeAction, action);
  MRPC_FIELD(U8, majorStateIgnore);
  MRPC_FIELD(U16, minorStateIgnore);
  // Replaced by a new object each time parseOutput runs. It holds what the reply reported, which
  // is separate from the two ignore values sent above.
  MRPC_FIELD(Nubo::Ptr<LTMonFreezeOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class LTMonLogDumpRequest : public LTMonRequest {
 public:
  /// Raises the range error for a dump that reaches past index 255.
  LTMonLogDumpRequest(U8 phyPortId, U8 dumpIdx, U8 dumpLen);
  NUBO_CREATOR(LTMonLogDumpRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(U8, dumpIdx);
  // Being a byte, it is at most 255, so reading all 256 entries takes at least two dumps, such as
  // index 0 with length 255 and index 255 with length 1. A length of 0 is accepted and gives an
  // empty output.
  MRPC_FIELD(U8, dumpLen);
  MRPC_FIELD(Nubo::Ptr<LTMonLogDumpOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class LTMonPermissionReleaseRequest : public LTMonRequest {
 public:
  explicit LTMonPermissionReleaseRequest(U8 phyPortId) : phyPortId_(phyPortId) {}
  NUBO_CREATOR(LTMonPermissionReleaseRequest);

  MRPC_FIELD(U8, phyPortId);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

Nubo::Ptr<LTMonRequest> lTMonRequestFactory();
Nubo::Ptr<LTMonBasicConfigRequest> lTMonBasicConfigRequestFactory(U8 phyPortId, bool wrap,
                                                                  U8 cntTick, bool majorStateIgnore,
                                                                  U16 minorStateIgnore);
Nubo::Ptr<LTMonResetRequest> lTMonResetRequestFactory(U8 phyPortId);
// trigCondId and trigMode share a type, and so do the two states, so the compiler won't notice
// swapped arguments.
Nubo::Ptr<LTMonTriggerConfigRequest> lTMonTriggerConfigRequestFactory(U8 phyPortId, U8 trigCondId,
                                                                      U8 trigMode,
                                                                      LTSSM::MajorState srcState,
                                                                      LTSSM::MajorState dstState);
Nubo::Ptr<LTMonModeConfigRequest> lTMonModeConfigRequestFactory(U8 phyPortId, LTMonMode mode);
Nubo::Ptr<LTMonStatusRequest> lTMonStatusRequestFactory(U8 phyPortId);
Nubo::Ptr<LTMonFreezeRequest> lTMonFreezeRequestFactory(U8 phyPortId, LTMonFreezeAction action,
                                                        U8 majorStateIgnore, U16 minorStateIgnore);
// The log dump's output has no such factory; its parseOutput makes the object directly.
Nubo::Ptr<LTMonFreezeOutput> lTMonFreezeOutputFactory();
Nubo::Ptr<LTMonLogDumpRequest> lTMonLogDumpRequestFactory(U8 phyPortId, U8 dumpIdx, U8 dumpLen);
Nubo::Ptr<LTMonPermissionReleaseRequest> lTMonPermissionReleaseRequestFactory(U8 phyPortId);

}  // namespace Microsemi::MRPC
