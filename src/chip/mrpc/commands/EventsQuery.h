// The command that takes a snapshot of the switch's pending events: of the switch as a whole, of
// each partition that has any, and of each such port.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "chip/types/PartMap.h"
#include "platform/runtime/Record.h"

namespace Microsemi::MRPC::EventsQuery {

struct PartInfo {
  PartId partId;
  U32 eventSummary = 0;
  U64 logPortMap = 0;
  NUBO_RECORD(PartInfo, partId, eventSummary, logPortMap);
};

struct PortInfo {
  /// Only the physical port is checked in an output: `logPortId` and `partId` may raise.
  struct PortMapInfo : Nubo::Register<PortMapInfo, U32> {
    using Register::Register;
    NUBO_BITS(pffInstId, 7, 0, PffInstId);
    NUBO_BITS(logPortId, 15, 8, LogPortId);
    NUBO_BITS(partId, 23, 16, PartId);
    NUBO_BITS(phyPortId, 31, 24, PhyPortId);
  };

  struct EventSummary : Nubo::Register<EventSummary, U32> {
    using Register::Register;
    NUBO_BIT(aerInP2p, 0);
    NUBO_BIT(downstreamPortContainment, 2);
    NUBO_BIT(completionTimeoutSynthesis, 3);
    NUBO_BIT(hotplug, 5);
    NUBO_BIT(internalErrorReport, 6);
    NUBO_BIT(thresholdReach, 7);
    NUBO_BIT(powerManagement, 8);
    NUBO_BIT(tlpThrottling, 9);
    NUBO_BIT(forceSpeed, 10);
    NUBO_BIT(creditTimeout, 11);
    NUBO_BIT(linkStateChange, 12);
  };

  PortMapInfo portMapInfo;
  EventSummary eventSummary;
  NUBO_RECORD(PortInfo, portMapInfo, eventSummary);

  PhyPortId phyPortId() const { return portMapInfo.phyPortId(); }
};

class Output : public Nubo::Node {
 public:
  NUBO_CREATOR(Output);
  MRPC_MUTABLE_FIELD(U32, eventSummary);
  MRPC_MUTABLE_FIELD(PartMap, partEventMap);
  MRPC_RECORDS(PartId, PartInfo, partInfo, &PartInfo::partId);
  MRPC_RECORDS(PhyPortId, PortInfo, portInfo, &PortInfo::phyPortId);
};

class Request : public MRPC::Request {
 public:
  Request() : MRPC::Request(Command::MRPC_EVENTS_QUERY) {}
  NUBO_CREATOR(Request);

  /// The last output that was accepted.
  MRPC_FIELD(Nubo::Ptr<Output>, output);

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<Request> requestFactory();
Nubo::Ptr<Output> outputFactory();

}  // namespace Microsemi::MRPC::EventsQuery
