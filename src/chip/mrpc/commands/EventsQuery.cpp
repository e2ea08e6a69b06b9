#include "chip/mrpc/commands/EventsQuery.h"

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC::EventsQuery {
namespace {

constexpr U32 maxRecords = 48;

}  // namespace

bool Request::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  const auto head = reader.next<16>();
  const auto partCount = head.at<12, U32>();
  TRACE(levelFor(partCount <= maxRecords), "{} partCount {}", regs.name(), partCount);
  if (partCount > maxRecords) return false;

  const auto output = outputFactory();
  const auto partMap = head.at<4, PartMap>();
  output->eventSummaryIs(head.at<0, U32>());
  output->partEventMapIs(partMap);

  // A partition's record does not name it: the records follow the bits of the map.
  const auto complete = [&] { return output->partInfo().size() == partCount; };
  for (auto part = partMap.firstBit(); part.isValid() && !complete();
       part = partMap.nextBit(part)) {
    const auto record = reader.next<12>();
    output->partInfoIs(
        {.partId = part, .eventSummary = record.at<0, U32>(), .logPortMap = record.at<4, U64>()});
  }
  TRACE(levelFor(complete()), "{} partCount {} partMap {:x}", regs.name(), partCount, partMap);
  if (!complete()) return false;

  const auto portCount = reader.read<U32>();
  TRACE(levelFor(portCount <= maxRecords), "{} portCount {}", regs.name(), portCount);
  if (portCount > maxRecords) return false;

  for (U32 i = 0; i < portCount; ++i) {
    const auto record = reader.next<8>();
    output->portInfoIs({.portMapInfo = record.at<0, PortInfo::PortMapInfo>(),
                        .eventSummary = record.at<4, PortInfo::EventSummary>()});
  }
  output_ = output;
  return true;
}

Nubo::Ptr<Request> requestFactory() { return Nubo::make<Request>(); }

Nubo::Ptr<Output> outputFactory() { return Nubo::make<Output>(); }

}  // namespace Microsemi::MRPC::EventsQuery
