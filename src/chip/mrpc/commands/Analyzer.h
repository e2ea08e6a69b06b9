// The commands of a stack's TLP analyzer, which captures packet headers around a trigger into a RAM
// of its own (the ARAM).
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Record.h"
#include "platform/runtime/Value.h"

namespace Microsemi::MRPC {

NUBO_ENUM(AnalyzerOp, U32, (AnalyzerOpStop, 0), (AnalyzerOpStart, 1), (AnalyzerOpForce, 2));

NUBO_ENUM(AnalyzerStatus, U32, (AnalyzerStatusIdle, 0), (AnalyzerStatusStarted, 1),
          (AnalyzerStatusStopped, 2), (AnalyzerStatusDataReady, 3),
          (AnalyzerStatusStackInactive, 4));

NUBO_ENUM(AnalyzerResult, U32, (CommandSucceed, 0), (StackInactive, 0x10001),
          (StackInvalid, 0x10002), (PortMaskInvalid, 0x10003),
          (AramOperationNumberInvalid, 0x10004), (RoutingRuleSearchFailed, 0x10005),
          (AramAccessRefused, 0xFFFF0001));

// The next three name the bits of `trigMask`, `flags` and `sidebandSignals`.

NUBO_ENUM(AnalyzerTriggerMask, U32, (ANL_TRIG_AER_UR_EN, 0x1), (AER_ECRCERR_EN, 0x2),
          (AER_MALTLP_EN, 0x4), (AER_RCVOVFL_EN, 0x8), (AER_CA_EN, 0x10), (AER_POITLP_EN, 0x20),
          (AER_SDERR_EN, 0x40), (AER_DLPERR_EN, 0x80), (AER_HDRLGOVFL_EN, 0x100),
          (AER_UINTERR_EN, 0x200), (AER_RPTIMOUT_EN, 0x400), (AER_RPNUMRO_EN, 0x800),
          (AER_BADDLLP_EN, 0x1000), (AER_BADTLP_EN, 0x2000), (AER_RCVERR_EN, 0x4000),
          (AER_RCV_ERR_FATAL, 0x8000), (AER_RCV_ERR_NON_FATAL, 0x10000),
          (AER_RCV_ERR_CORR_EN, 0x20000), (RST_EN, 0x40000));

NUBO_ENUM(AnalyzerTlpFlags, U32, (AnalyzerTlpUnalignedAer, 0x1), (AnalyzerTlpAlignedAer, 0x2),
          (AnalyzerTlpRst, 0x4), (AnalyzerTlpNullify, 0x8), (AnalyzerTlpDiscard, 0x10),
          (AnalyzerTlpBadEcrc, 0x20));

NUBO_ENUM(AnalyzerTlpSideBandSignals, U32, (ECRCModRequired, 0x1), (StallSwitchCoreIFB, 0x2),
          (URCompletion, 0x4), (BlockedIngressUR, 0x8), (BlockedEgressUR, 0x10),
          (BlockedEgressPoisonedTLP, 0x20), (BlockedMC, 0x40), (RouteToSelf, 0x80),
          (RouteToPPU, 0x100), (RouteToDestination, 0x200));

template <class Derived, class Raw, Raw Min, Raw Max>
struct AnalyzerNumber : Nubo::Bounded<Derived, Raw, Min, Max> {
  using Nubo::Bounded<Derived, Raw, Min, Max>::Bounded;
  static constexpr Raw min = Min;
  static constexpr Raw max = Max;

  static Nubo::String rangeText() { return Nubo::rangeText(Derived::typeName); }
};

/// Unlike Microsemi::StackId, never undefined.
struct StackId : AnalyzerNumber<StackId, U8, 0, 5> {
  using AnalyzerNumber::AnalyzerNumber;
  static constexpr auto typeName = "Microsemi::MRPC::StackId";
};

struct AnalyzerTlpFill : AnalyzerNumber<AnalyzerTlpFill, U16, 1, 511> {
  using AnalyzerNumber::AnalyzerNumber;
  static constexpr auto typeName = "Microsemi::MRPC::AnalyzerTlpFill";
};

struct AnalyzerAramAddr : AnalyzerNumber<AnalyzerAramAddr, U16, 0, 511> {
  using AnalyzerNumber::AnalyzerNumber;
  static constexpr auto typeName = "Microsemi::MRPC::AnalyzerAramAddr";
};

struct AnalyzerDumpCount : AnalyzerNumber<AnalyzerDumpCount, U16, 1, 35> {
  using AnalyzerNumber::AnalyzerNumber;
  static constexpr auto typeName = "Microsemi::MRPC::AnalyzerDumpCount";
};

/// Nanoseconds, on a counter of 34 bits.
struct AnalyzerTimestamp : AnalyzerNumber<AnalyzerTimestamp, U64, 0, 0x3'FFFF'FFFF> {
  using AnalyzerNumber::AnalyzerNumber;
  static constexpr auto typeName = "Microsemi::MRPC::AnalyzerTimestamp";

  /// In single precision.
  constexpr double toSeconds() const { return static_cast<float>(value()) / 1e9F; }
  /// The time since `earlier`, also when the counter has wrapped in between.
  constexpr AnalyzerTimestamp delta(AnalyzerTimestamp earlier) const {
    return AnalyzerTimestamp((value() - earlier.value()) & max);
  }
};

struct AnalyzerTlp {
  U32 dw0 = 0;
  U32 dw1 = 0;
  U32 dw2 = 0;
  U32 dw3 = 0;
  U8 flags = 0;
  U16 sidebandSignals = 0;
  U8 portId = 0;  // Within the stack.
  AnalyzerTimestamp timestamp;
  bool trigCursor = false;
  AnalyzerAramAddr aramAddr;
  NUBO_RECORD(AnalyzerTlp, dw0, dw1, dw2, dw3, flags, sidebandSignals, portId, timestamp,
              trigCursor, aramAddr);
};

class AnalyzerStatusOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(AnalyzerStatusOutput);
  MRPC_MUTABLE_FIELD(StackId, stackId);
  MRPC_MUTABLE_FIELD(AnalyzerStatus, status);
  MRPC_MUTABLE_FIELD(U8, portMask);
  MRPC_MUTABLE_FIELD(AnalyzerTlpFill, tlpFill);
  MRPC_MUTABLE_FIELD(U32, trigMask);
  MRPC_MUTABLE_FIELD(AnalyzerAramAddr, trigAddr);
  MRPC_MUTABLE_FIELD(AnalyzerAramAddr, startAddr);
  MRPC_MUTABLE_FIELD(U16, validWords);
  MRPC_MUTABLE_FIELD(U16, preTrigNum);
  MRPC_MUTABLE_FIELD(U16, postTrigNum);
};

class AnalyzerDataOuput : public Nubo::Node {
 public:
  NUBO_CREATOR(AnalyzerDataOuput);
  MRPC_RECORDS(AnalyzerAramAddr, AnalyzerTlp, tlp, &AnalyzerTlp::aramAddr);
};

class AnalyzerRequest : public Request {
 public:
  MRPC_FIELD(StackId, stackId);

 protected:
  explicit AnalyzerRequest(StackId stackId)
      : Request(Command::MRPC_DIAG_PORT_TLP_ANL), stackId_(stackId) {}
};

class AnalyzerConfigRequest : public AnalyzerRequest {
 public:
  AnalyzerConfigRequest(StackId stackId, U8 portMask, U32 trigMask, AnalyzerTlpFill tlpFill)
      : AnalyzerRequest(stackId), portMask_(portMask), trigMask_(trigMask), tlpFill_(tlpFill) {}
  NUBO_CREATOR(AnalyzerConfigRequest);

  MRPC_FIELD(U8, portMask);
  MRPC_FIELD(U32, trigMask);
  MRPC_FIELD(AnalyzerTlpFill, tlpFill);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class AnalyzerOperationRequest : public AnalyzerRequest {
 public:
  AnalyzerOperationRequest(StackId stackId, AnalyzerOp operation)
      : AnalyzerRequest(stackId), operation_(operation) {}
  NUBO_CREATOR(AnalyzerOperationRequest);

  MRPC_FIELD(AnalyzerOp, operation);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class AnalyzerStatusRequest : public AnalyzerRequest {
 public:
  explicit AnalyzerStatusRequest(StackId stackId) : AnalyzerRequest(stackId) {}
  NUBO_CREATOR(AnalyzerStatusRequest);

  MRPC_FIELD(Nubo::Ptr<AnalyzerStatusOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class AnalyzerDataRequest : public AnalyzerRequest {
 public:
  AnalyzerDataRequest(StackId stackId, AnalyzerAramAddr dumpAddr, AnalyzerDumpCount dumpCount)
      : AnalyzerRequest(stackId), dumpAddr_(dumpAddr), dumpCount_(dumpCount) {}
  NUBO_CREATOR(AnalyzerDataRequest);

  MRPC_FIELD(AnalyzerAramAddr, dumpAddr);
  MRPC_FIELD(AnalyzerDumpCount, dumpCount);
  MRPC_FIELD(Nubo::Ptr<AnalyzerDataOuput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<AnalyzerConfigRequest> analyzerConfigRequestFactory(StackId stackId, U8 portMask,
                                                              U32 trigMask,
                                                              AnalyzerTlpFill tlpFill);
Nubo::Ptr<AnalyzerOperationRequest> analyzerOperationRequestFactory(StackId stackId,
                                                                    AnalyzerOp operation);
Nubo::Ptr<AnalyzerStatusRequest> analyzerStatusRequestFactory(StackId stackId);
Nubo::Ptr<AnalyzerStatusOutput> analyzerStatusOutputFactory();
Nubo::Ptr<AnalyzerDataRequest> analyzerDataRequestFactory(StackId stackId,
                                                          AnalyzerAramAddr dumpAddr,
                                                          AnalyzerDumpCount dumpCount);
Nubo::Ptr<AnalyzerDataOuput> analyzerDataOuputFactory();

}  // namespace Microsemi::MRPC
