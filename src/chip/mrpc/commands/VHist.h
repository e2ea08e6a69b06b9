// The commands that start, poll and abort a histogram of the voltage levels sampled on one lane.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Record.h"
#include "platform/runtime/Value.h"

namespace Microsemi::MRPC {

NUBO_ENUM(VHistSubcomand, U8, (TriggerVHist, 0), (GetVHistStatus, 1), (AbortVHist, 255));
NUBO_ENUM(VHistStatus, U8, (VHistIdle, 0), (VHistInProgress, 1), (VHistDone, 2));

/// Like every bounded number it sorts by its stored bits: 0 to 31, then -32 to -1.
struct VHistBinAddr : Nubo::Bounded<VHistBinAddr, S8, -32, 31> {
  using Bounded::Bounded;
  static constexpr S8 min = -32;
  static constexpr S8 max = 31;

  constexpr VHistBinAddr() : Bounded(0) {}
  static Nubo::String rangeText() { return Nubo::rangeText("Microsemi::MRPC::VHistBinAddr"); }
};

struct VHistBinData {
  VHistBinAddr address;
  U64 binValue = 0;
  bool overflow = false;
  NUBO_RECORD(VHistBinData, address, binValue, overflow);
};

class VHistData : public Nubo::Node {
 public:
  NUBO_CREATOR(VHistData);
  MRPC_RECORDS(VHistBinAddr, VHistBinData, binData, &VHistBinData::address);
};

/// As a field of VHistOutput: "null", or the bins one after the other in parentheses.
Nubo::String valueToStrep(const Nubo::Ptr<VHistData>& data);
void sequenceToValue(Nubo::CharRange& text, Nubo::Ptr<VHistData>& data);

struct VHistOutput {
  VHistStatus vHistStatus = VHistStatus::VHistIdle;
  U32 timeRemaining = 0;
  U8 phyLaneId = 0;
  Nubo::Ptr<VHistData> vHistData;  // Null unless the histogram is done.
  NUBO_RECORD(VHistOutput, vHistStatus, timeRemaining, phyLaneId, vHistData);
};

class VerticalHistogramRequest : public Request {
 public:
  MRPC_FIELD(VHistSubcomand, subCmd);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  explicit VerticalHistogramRequest(VHistSubcomand subCmd)
      : Request(Command::MRPC_DIAG_POT_VHIST), subCmd_(subCmd) {}
};

class TriggerVHistRequest : public VerticalHistogramRequest {
 public:
  TriggerVHistRequest(U8 phyLaneId, U64 vhistCountTime)
      : VerticalHistogramRequest(VHistSubcomand::TriggerVHist),
        phyLaneId_(phyLaneId),
        vhistCountTime_(vhistCountTime) {}
  NUBO_CREATOR(TriggerVHistRequest);

  MRPC_FIELD(U8, phyLaneId);
  /// Only the low 40 bits are sent.
  MRPC_FIELD(U64, vhistCountTime);
  MRPC_FIELD(VHistOutput, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class VHistStatusRequest : public VerticalHistogramRequest {
 public:
  VHistStatusRequest() : VerticalHistogramRequest(VHistSubcomand::GetVHistStatus) {}
  NUBO_CREATOR(VHistStatusRequest);

  MRPC_FIELD(VHistOutput, output);

 protected:
  bool parseOutput(const Regs& regs) override;
};

class AbortVHistRequest : public VerticalHistogramRequest {
 public:
  AbortVHistRequest() : VerticalHistogramRequest(VHistSubcomand::AbortVHist) {}
  NUBO_CREATOR(AbortVHistRequest);
};

Nubo::Ptr<TriggerVHistRequest> triggerVHistRequestFactory(U8 phyLaneId, U64 vhistCountTime);
Nubo::Ptr<VHistStatusRequest> vHistStatusRequestFactory();
Nubo::Ptr<AbortVHistRequest> abortVHistRequestFactory();

}  // namespace Microsemi::MRPC
