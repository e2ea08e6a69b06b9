// The commands that dump what a port's lanes have adapted to.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Record.h"

namespace Microsemi::MRPC {

NUBO_ENUM(PortAdaptationObjsSubcomand, U8, (EnableObjectsDump, 0), (DumpGen3TransmitterObjects, 2));

/// The coefficients of one lane's transmitter.
struct Gen3TxObjs {
  U8 laneId = 0;
  U8 txC1 = 0;
  U8 txC2 = 0;
  U8 txC3 = 0;
  NUBO_RECORD(Gen3TxObjs, laneId, txC1, txC2, txC3);
};

class DumpGen3TxObjsOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(DumpGen3TxObjsOutput);
  MRPC_RECORDS(U8, Gen3TxObjs, txObjects, &Gen3TxObjs::laneId);
};

class PortAdaptationObjsRequest : public Request {
 public:
  MRPC_FIELD(PortAdaptationObjsSubcomand, subCmd);

 protected:
  explicit PortAdaptationObjsRequest(PortAdaptationObjsSubcomand subCmd)
      : Request(Command::MRPC_DIAG_PORT_LN_ADPT), subCmd_(subCmd) {}
};

class EnablePortAdaptationObjsDumpRequest : public PortAdaptationObjsRequest {
 public:
  EnablePortAdaptationObjsDumpRequest(U8 phyPortId, bool enableDump)
      : PortAdaptationObjsRequest(PortAdaptationObjsSubcomand::EnableObjectsDump),
        phyPortId_(phyPortId),
        enableDump_(enableDump) {}
  NUBO_CREATOR(EnablePortAdaptationObjsDumpRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(bool, enableDump);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

class DumpGen3TxObjsRequest : public PortAdaptationObjsRequest {
 public:
  explicit DumpGen3TxObjsRequest(U8 phyPortId)
      : PortAdaptationObjsRequest(PortAdaptationObjsSubcomand::DumpGen3TransmitterObjects),
        phyPortId_(phyPortId) {}
  NUBO_CREATOR(DumpGen3TxObjsRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(Nubo::Ptr<DumpGen3TxObjsOutput>, transmitterObjs);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<EnablePortAdaptationObjsDumpRequest> enablePortAdaptationObjsDumpRequestFactory(
    U8 phyPortId, bool enableDump);
Nubo::Ptr<DumpGen3TxObjsRequest> dumpGen3TxObjsRequestFactory(U8 phyPortId);

}  // namespace Microsemi::MRPC
