/*
 * Asks the switch for the link state of a set of ports and turns its answer into records.
 * writeInput sends the port map, and parseOutput then reads 12-byte records until every port in
 * that map has answered, passing each one through decode into a fresh output. The text form goes
 * field by field, so that a state without a name still prints.
 */
#include "chip/mrpc/commands/LinkStat.h"

#include <bitset>

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

LinkStat decode(const OutputBlock<12>& record) {
  // Byte 7 holds the link flag in bit 7 and the rate in bits 6 to 0. So 0x83 is a link that is up
  // at PcieGen3, while 0x03 is a link that is down, and its rate bits are ignored.
  const bool linkIsUp = record.bits<7, 7, 7, bool>();
  return {
      .phyPortId = record.at<0, PhyPortId>(),
      .partId = record.at<1, PartId>(),
      .logPortId = record.at<2, LogPortId>(),
      .stackId = record.bits<3, 7, 4, Microsemi::StackId>(),
      .stackPortId = record.bits<3, 3, 0, U4>(),
      .cfgLnkWidth = record.at<4>(),
      .negLnkWidth = record.at<5>(),
      .portIsUpstream = record.at<6, bool>(),
      .linkIsUp = linkIsUp,
      .linkRate = linkIsUp ? record.bits<7, 6, 0, LinkPcieGen>() : LinkPcieGen::PcieGenUndefined,
      .ltssmState = {record.at<8, LTSSM::MajorState>(), record.at<9>()},
      .laneReversal = record.at<10>(),
      .firstActiveLane = record.bits<11, 3, 0>(),
  };
}

Nubo::String fieldText(const auto& field) { return fmt::format("{}", field); }
// As a non-template, this overload wins over the one above for LTSSM states, whose "{}" form
// raises on an unknown major state.
Nubo::String fieldText(const LTSSM::State& state) { return state.text(); }

}  // namespace

Nubo::String valueToStrep(const LinkStat& linkStat) {
  Nubo::String text;
  Nubo::visitFields(linkStat, [&](const char* separator, const char* name, const auto& field) {
    text += fmt::format("{}{}={}", separator, name, fieldText(field));
  });
  return text + ")";
}

void LinkStatRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, portMap_);
}

bool LinkStatRequest::parseOutput(const Regs& regs) {
  output_ = linkStatOutputFactory();
  OutputReader reader(regs);
  // The records come in any order, and without a count.
  for (std::bitset<64> expected(portMap_.value()); expected.any();) {
    const auto record = reader.next<12>();
    const U8 port = record.at<0>();
    // The size check comes first because bitset indexing is unchecked. A port outside the map and
    // a repeated port both fail: with map 0b101, records for 2 then 0 pass, but 2 then 2 do not.
    if (port >= expected.size() || !expected[port]) return false;
    output_->linkStatIs(decode(record));
    expected.reset(port);
  }
  return true;
}

Nubo::Ptr<LinkStatRequest> linkStatRequestFactory(LinkStatPortMap portMap) {
  return Nubo::make<LinkStatRequest>(portMap);
}

Nubo::Ptr<LinkStatOutput> linkStatOutputFactory() { return Nubo::make<LinkStatOutput>(); }

}  // namespace Microsemi::MRPC
