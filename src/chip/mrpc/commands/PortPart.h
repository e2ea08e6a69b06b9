// The commands that read how a stack is divided into ports, and that read and change which physical
// port is bound to which logical port of a partition.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Record.h"

namespace Microsemi::MRPC {

NUBO_ENUM(PortPartP2PCommand, U8, (PortPartP2PBind, 0), (PortPartP2PUnbind, 1),
          (PortPartP2PPortInfo, 2), (PortPartP2PPartInfo, 3));

NUBO_ENUM(PortUnbindOption, U8, (PortUnbindIfDown, 0), (PortUnbindHotRemove, 1),
          (PortUnbindSurpriseRemove, 2), (PortUnbindSurpriseLinkDown, 3));

NUBO_ENUM(PortPartP2PResult, U32, (PortPartP2PSuccess, 0), (PortPartP2PPhyPortAlreadyBound, 1),
          (PortPartP2PLogPortAlreadyBound, 2), (PortPartP2PNoSuchPartition, 3),
          (PortPartP2PNoSuchPhyPort, 4), (PortPartP2PPhyPortDisabled, 5),
          (PortPartP2PNoLogPortBinding, 6), (PortPartP2PBindUnbindInProgress, 7),
          (PortPartP2PTargetIsUSP, 8), (PortPartP2PInvalidSubCommand, 9),
          (PortPartP2PPhyPortLinkActive, 10), (PortPartP2PLogPortNotBoundToPhyPort, 11),
          (PortPartP2PInvalidUnbindOption, 12), (PortPartP2PPortBindCheckFailed, 13));

/// Either half may hold a value that has no name.
struct PortBindingInfo : Nubo::Register<PortBindingInfo, U8> {
  using Register::Register;
  NUBO_NESTED_ENUM(PortOpState, U8, (PortOpNone, 0), (PortOpFailed, 1), (PortOpInProgress, 2));
  NUBO_NESTED_ENUM(PortState, U8, (PortUnbound, 0), (PortBound, 1));

  NUBO_BITS(portOpState, 3, 0, PortOpState);
  NUBO_BITS(portState, 7, 4, PortState);
};

struct PhyPortInfo {
  PhyPortId phyPortId;
  PartId partId;
  LogPortId logPortId;
  PortBindingInfo bindingInfo;
  NUBO_RECORD(PhyPortInfo, phyPortId, partId, logPortId, bindingInfo);
};

struct LogPortInfo {
  LogPortId logPortId;
  PhyPortId phyPortId;
  PortBindingInfo bindingInfo;
  NUBO_RECORD(LogPortInfo, logPortId, phyPortId, bindingInfo);
};

class PortInfoOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(PortInfoOutput);
  MRPC_RECORDS(PhyPortId, PhyPortInfo, portInfo, &PhyPortInfo::phyPortId);
};

class PartInfoOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(PartInfoOutput);
  MRPC_MUTABLE_FIELD(PartId, partId);
  MRPC_RECORDS(LogPortId, LogPortInfo, portInfo, &LogPortInfo::logPortId);
};

class GetStackBifurcationRequest : public Request {
 public:
  explicit GetStackBifurcationRequest(U8 stackId)
      : Request(Command::MRPC_STACKBIF), stackId_(stackId) {}
  NUBO_CREATOR(GetStackBifurcationRequest);

  static constexpr U32 portsPerStack = 8;
  static constexpr SubCommand subCmd() { return SubCommand::MRPC_STACKBIF_GET; }
  MRPC_FIELD(U8, stackId);
  MRPC_ARRAY(U8, portsPerStack, stackBifurcationCode);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class PortPartP2PRequest : public Request {
 public:
  MRPC_FIELD(PortPartP2PCommand, subCmd);
  PortPartP2PResult result() const { return PortPartP2PResult{completion()->result()}; }

 protected:
  explicit PortPartP2PRequest(PortPartP2PCommand subCmd)
      : Request(Command::MRPC_PORTPARTP2P), subCmd_(subCmd) {}
};

class PortBindRequest : public PortPartP2PRequest {
 public:
  PortBindRequest(PartId partId, LogPortId logPortId, PhyPortId phyPortId)
      : PortPartP2PRequest(PortPartP2PCommand::PortPartP2PBind),
        partId_(partId),
        logPortId_(logPortId),
        phyPortId_(phyPortId) {}
  NUBO_CREATOR(PortBindRequest);

  MRPC_FIELD(PartId, partId);
  MRPC_FIELD(LogPortId, logPortId);
  MRPC_FIELD(PhyPortId, phyPortId);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class PortUnbindRequest : public PortPartP2PRequest {
 public:
  PortUnbindRequest(PartId partId, LogPortId logPortId, PortUnbindOption option)
      : PortPartP2PRequest(PortPartP2PCommand::PortPartP2PUnbind),
        partId_(partId),
        logPortId_(logPortId),
        option_(option) {}
  NUBO_CREATOR(PortUnbindRequest);

  MRPC_FIELD(PartId, partId);
  MRPC_FIELD(LogPortId, logPortId);
  MRPC_FIELD(PortUnbindOption, option);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class PortInfoRequest : public PortPartP2PRequest {
 public:
  explicit PortInfoRequest(U8 phyPortId)
      : PortPartP2PRequest(PortPartP2PCommand::PortPartP2PPortInfo), phyPortId_(phyPortId) {}
  NUBO_CREATOR(PortInfoRequest);

  MRPC_FIELD(U8, phyPortId);
  /// An accepted output may hold no record at all.
  MRPC_FIELD(Nubo::Ptr<PortInfoOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

class PartInfoRequest : public PortPartP2PRequest {
 public:
  explicit PartInfoRequest(PartId partId)
      : PortPartP2PRequest(PortPartP2PCommand::PortPartP2PPartInfo), partId_(partId) {}
  NUBO_CREATOR(PartInfoRequest);

  MRPC_FIELD(PartId, partId);
  MRPC_FIELD(Nubo::Ptr<PartInfoOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<GetStackBifurcationRequest> getStackBifurcationRequestFactory(U8 stackId);
Nubo::Ptr<PortBindRequest> portBindRequestFactory(PartId partId, LogPortId logPortId,
                                                  PhyPortId phyPortId);
Nubo::Ptr<PortUnbindRequest> portUnbindRequestFactory(PartId partId, LogPortId logPortId,
                                                      PortUnbindOption option);
Nubo::Ptr<PortInfoRequest> portInfoRequestFactory(U8 phyPortId);
Nubo::Ptr<PartInfoRequest> partInfoRequestFactory(PartId partId);
Nubo::Ptr<PortInfoOutput> portInfoOutputFactory();
Nubo::Ptr<PartInfoOutput> partInfoOutputFactory();

}  // namespace Microsemi::MRPC
