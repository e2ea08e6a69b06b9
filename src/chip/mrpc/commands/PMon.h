// The commands of the performance monitors, which count each port's traffic and measure the latency
// between two ports. The caller fills `port` before enqueueing a request and then leaves it alone:
// the answers carry no port numbers, and are matched to the ports by their order.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Record.h"

namespace Microsemi::MRPC::PMon {

NUBO_ENUM(Command, U8, (SetupBandwidthCounters, 12), (GetBandwidthCounters, 1),
          (SetupLatencyCounters, 4), (GetLatencyCounterSetup, 5), (GetLatencyCounters, 6),
          (SetupEventCounters, 0), (GetEventCounterSetup, 3), (ErrorTlpEventSetup, 8),
          (ImplicitventSetup, 9), (TlpToUspEventSetup, 10), (TlpToDspEventSetup, 11),
          (GetEventCounters, 2));

NUBO_ENUM(Result, U32, (Success, 0), (StackInvalid, 0x100001), (PortInvalid, 0x100002),
          (EventCounterTypeMaskInvalid, 0x100003), (RstRuleSearchFailed, 0x100005),
          (PmonAccessRefused, 0xFFFF0001));

/// A physical port, or all of them.
struct IngressPortId : Nubo::Register<IngressPortId, U8> {
  using Register::Register;
  static constexpr U8 all = 63;
};

class Request : public MRPC::Request {
 public:
  MRPC_FIELD(Command, subCmd);
  Result result() const { return Result{completion()->result()}; }

 protected:
  explicit Request(Command subCmd) : MRPC::Request(MRPC::Command::MRPC_PMON), subCmd_(subCmd) {}
};

class SetupBandwidthCountersRequest : public Request {
 public:
  struct PortConfig {
    NUBO_NESTED_ENUM(Mode, U8, (Raw, 0), (Payload, 1));
    PhyPortId phyPortId;
    Mode mode = Mode::Raw;
    NUBO_RECORD(PortConfig, phyPortId, mode);
  };

  SetupBandwidthCountersRequest() : Request(Command::SetupBandwidthCounters) {}
  NUBO_CREATOR(SetupBandwidthCountersRequest);

  MRPC_RECORDS(PhyPortId, PortConfig, port, &PortConfig::phyPortId);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

/// The output has room for 18 ports, and is rejected for more.
class GetBandwidthCounterRequest : public Request {
 public:
  struct Port {
    U8 phyPortId = 0;
    bool clear = false;  // Resets the counters once they are read.
    NUBO_RECORD(Port, phyPortId, clear);
  };

  /// Bytes of posted requests, of completions and of non-posted requests.
  struct BandwidthCounters {
    U64 p = 0;
    U64 cpl = 0;
    U64 np = 0;
    NUBO_RECORD(BandwidthCounters, p, cpl, np);
  };

  struct PortBandwidthCounters {
    U64 timer = 0;
    BandwidthCounters egr;
    BandwidthCounters ing;
    NUBO_RECORD(PortBandwidthCounters, timer, egr, ing);
  };

  GetBandwidthCounterRequest() : Request(Command::GetBandwidthCounters) {}
  NUBO_CREATOR(GetBandwidthCounterRequest);

  MRPC_RECORDS(U8, Port, port, &Port::phyPortId);
  MRPC_MAP(PhyPortId, PortBandwidthCounters, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

// The latency counters are all keyed by their egress port.

class SetupLatencyCounterRequest : public Request {
 public:
  SetupLatencyCounterRequest() : Request(Command::SetupLatencyCounters) {}
  NUBO_CREATOR(SetupLatencyCounterRequest);

  MRPC_MAP(PhyPortId, IngressPortId, port);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class GetLatencyCounterSetupRequest : public Request {
 public:
  GetLatencyCounterSetupRequest() : Request(Command::GetLatencyCounterSetup) {}
  NUBO_CREATOR(GetLatencyCounterSetupRequest);

  MRPC_RECORDS(PhyPortId, PhyPortId, port, std::identity());
  MRPC_MAP(PhyPortId, IngressPortId, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class GetLatencyCounterRequest : public Request {
 public:
  struct PortLatencyCounters {
    U16 cur = 0;
    U16 max = 0;
    NUBO_RECORD(PortLatencyCounters, cur, max);
  };

  GetLatencyCounterRequest() : Request(Command::GetLatencyCounters) {}
  NUBO_CREATOR(GetLatencyCounterRequest);

  MRPC_RECORDS(PhyPortId, PhyPortId, port, std::identity());
  MRPC_MUTABLE_FIELD(bool, clear, true);
  MRPC_MAP(PhyPortId, PortLatencyCounters, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<SetupBandwidthCountersRequest> setupBandwidthCountersRequestFactory();
Nubo::Ptr<GetBandwidthCounterRequest> getBandwidthCounterRequestFactory();
Nubo::Ptr<SetupLatencyCounterRequest> setupLatencyCounterRequestFactory();
Nubo::Ptr<GetLatencyCounterSetupRequest> getLatencyCounterSetupRequestFactory();
Nubo::Ptr<GetLatencyCounterRequest> getLatencyCounterRequestFactory();

}  // namespace Microsemi::MRPC::PMon
