// The command that sets, clears or dumps the peaking of a port's receivers, for each PCIe
// generation.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Value.h"

namespace Microsemi::MRPC {

NUBO_ENUM(SerDesRxPeakControlAction, U8, (RxPeakUnset, 0), (RxPeakSet, 1), (RxPeakDump, 2));

struct SerDesRxPeakGenSet : Nubo::Bounded<SerDesRxPeakGenSet, U8, 0, 7> {
  using Bounded::Bounded;
  static constexpr U8 gen1 = 1;
  static constexpr U8 gen2 = 2;
  static constexpr U8 gen3 = 4;
  static constexpr U8 genAll = 7;

  NUBO_BIT(gen1Sel, 0);
  NUBO_BIT(gen2Sel, 1);
  NUBO_BIT(gen3Sel, 2);

  static Nubo::String rangeText() {
    return "Microsemi::MRPC::SerDesRxPeakGenSet::value < 0 or > "
           "Microsemi::MRPC::SerDesRxPeakGenSet::genAll not allowed";
  }
};

struct SerDesRxPeakValue : Nubo::Bounded<SerDesRxPeakValue, U8, 0, 7> {
  using Bounded::Bounded;
  static constexpr U8 min = 0;
  static constexpr U8 max = 7;

  static Nubo::String rangeText() { return Nubo::rangeText("Microsemi::MRPC::SerDesRxPeakValue"); }
};

class SerDesRxPeakControlOutput : public Nubo::Node {
 public:
  NUBO_CREATOR(SerDesRxPeakControlOutput);
  MRPC_MUTABLE_FIELD(SerDesRxPeakGenSet, genSet);
  MRPC_MUTABLE_FIELD(SerDesRxPeakValue, gen1Peak);
  MRPC_MUTABLE_FIELD(SerDesRxPeakValue, gen2Peak);
  MRPC_MUTABLE_FIELD(SerDesRxPeakValue, gen3Peak);
};

class SerDesRxPeakControlRequest : public Request {
 public:
  SerDesRxPeakControlRequest(U8 phyPortId, SerDesRxPeakControlAction action,
                             SerDesRxPeakGenSet genSel, SerDesRxPeakValue gen1Peak,
                             SerDesRxPeakValue gen2Peak, SerDesRxPeakValue gen3Peak)
      : Request(Command::MRPC_SRDS_RXPEAK_CTL),
        phyPortId_(phyPortId),
        action_(action),
        genSel_(genSel),
        gen1Peak_(gen1Peak),
        gen2Peak_(gen2Peak),
        gen3Peak_(gen3Peak) {}
  NUBO_CREATOR(SerDesRxPeakControlRequest);

  MRPC_FIELD(U8, phyPortId);
  MRPC_FIELD(SerDesRxPeakControlAction, action);
  MRPC_FIELD(SerDesRxPeakGenSet, genSel);
  MRPC_FIELD(SerDesRxPeakValue, gen1Peak);
  MRPC_FIELD(SerDesRxPeakValue, gen2Peak);
  MRPC_FIELD(SerDesRxPeakValue, gen3Peak);
  MRPC_FIELD(Nubo::Ptr<SerDesRxPeakControlOutput>, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<SerDesRxPeakControlRequest> serDesRxPeakControlRequestFactory(
    U8 phyPortId, SerDesRxPeakControlAction action, SerDesRxPeakGenSet genSel,
    SerDesRxPeakValue gen1Peak, SerDesRxPeakValue gen2Peak, SerDesRxPeakValue gen3Peak);

}  // namespace Microsemi::MRPC
