// The command that reports the link of each physical port asked for.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Ltssm.h"
#include "chip/mrpc/commands/Members.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Record.h"

namespace Microsemi::MRPC {

NUBO_ENUM(LinkPcieGen, U8, (PcieGen1, 1), (PcieGen2, 2), (PcieGen3, 3), (PcieGenUndefined, 127));

/// One bit for each physical port.
struct LinkStatPortMap : Nubo::Bounded<LinkStatPortMap, U64, 0, 0xFFFF'FFFF'FFFF> {
  using Bounded::Bounded;
  static constexpr U64 bound = 0;
  static constexpr U64 any = 0xFFFF'FFFF'FFFF;

  static Nubo::String rangeText() {
    return "Microsemi::MRPC::LinkStatPortMap::value < 0 or > 0xFFFFFFFFFFFF not allowed";
  }
};

/// The rate and the state are as the switch sent them, and may have no name.
struct LinkStat {
  PhyPortId phyPortId;
  PartId partId;
  LogPortId logPortId;
  Microsemi::StackId stackId;
  U4 stackPortId;
  U8 cfgLnkWidth = 0;
  U8 negLnkWidth = 0;
  bool portIsUpstream = false;
  bool linkIsUp = false;
  LinkPcieGen linkRate = LinkPcieGen::PcieGenUndefined;
  LTSSM::State ltssmState;
  U8 laneReversal = 0;
  U8 firstActiveLane = 0;
  NUBO_RECORD(LinkStat, phyPortId, partId, logPortId, stackId, stackPortId, cfgLnkWidth,
              negLnkWidth, portIsUpstream, linkIsUp, linkRate, ltssmState, laneReversal,
              firstActiveLane);
};

/// In place of the generic text, which would raise for a state without a name.
Nubo::String valueToStrep(const LinkStat& linkStat);

class LinkStatOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(LinkStatOutput);
  MRPC_RECORDS(PhyPortId, LinkStat, linkStat, &LinkStat::phyPortId);
};

class LinkStatRequest : public Request {
 public:
  explicit LinkStatRequest(LinkStatPortMap portMap)
      : Request(Command::MRPC_LNKSTAT), portMap_(portMap) {}
  NUBO_CREATOR(LinkStatRequest);

  MRPC_FIELD(LinkStatPortMap, portMap);
  /// An accepted output has a record for every port of the map.
  MRPC_FIELD(Nubo::Ptr<LinkStatOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<LinkStatRequest> linkStatRequestFactory(LinkStatPortMap portMap);
Nubo::Ptr<LinkStatOutput> linkStatOutputFactory();

}  // namespace Microsemi::MRPC
