/*
 * Encodes and decodes the requests that set up and read the bandwidth and latency counters of
 * ports. Each input is a head, made of the sub-command, the number of ports and sometimes a flag,
 * followed by one entry for each port. Answers carry no port number that is checked here:
 * readAnswers pairs them with the ports by position. The set of ports must therefore stay the same
 * from writeInput until parseOutput has run.
 */
#include "chip/mrpc/commands/PMon.h"

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC::PMon {
namespace {

void traceHead(const Regs& regs, const auto& request) {
  TRACE(7, "{} subCmd {} portCount {}", regs.name(), request.subCmd(), request.port().size());
}

/// Writes the head of `request`, which may end in `flags`; its ports follow.
InputWriter writeHead(Regs& regs, const auto& request, auto... flags) {
  traceHead(regs, request);
  InputWriter writer(regs);
  // The count is sent as one byte and has to match the number of entries the caller writes next.
  // The flags come after it, so they apply to the whole request.
  writer.write(request.subCmd(), static_cast<U8>(request.port().size()), flags...);
  // The caller goes on with this same writer, so its entries land directly behind the head.
  return writer;
}

void writeEgressPorts(Regs& regs, const auto& request, auto... flags) {
  auto writer = writeHead(regs, request, flags...);
  // Only the egress port is sent; the other half of the entry is not used. The index serves the
  // trace alone.
  for (int i = 0; const auto& [egress, same] : request.port()) {
    TRACE(7, "{} port[{}] egress {}", regs.name(), i, egress);
    writer.write(egress);
    ++i;
  }
}

/// Stores for each port of `request` what `decode` makes of the next record of the output.
template <std::size_t RecordSize>
bool readAnswers(const Regs& regs, auto& request, auto decode) {
  traceHead(regs, request);
  OutputReader reader(regs);
  // Walks the ports in the order in which writeInput sent them, which is the only link between a
  // record and its port. With ports 4 and 9, the first record goes to 4 and the second to 9.
  for (const auto& [key, entry] : request.port()) {
    // The requests key their ports by different kinds of id, such as an egress port, but outputs
    // are stored by PhyPortId. The number is carried over through its raw bits.
    const auto phyPortId = Nubo::fromBits<PhyPortId>(Nubo::toBits(key));
    const auto answer = decode(reader.next<RecordSize>());
    TRACE(7, "{} phyPortId {} output {}", regs.name(), phyPortId, answer);
    request.outputIs(phyPortId, answer);
  }
  return true;
}

}  // namespace

void SetupBandwidthCountersRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  auto writer = writeHead(*regs, *this);
  for (int i = 0; const auto& [phyPortId, config] : port_) {
    TRACE(7, "{} port[{}] phyPortId {} mode {}", regs->name(), i, phyPortId, config.mode);
    writer.write(phyPortId, config.mode);
    ++i;
  }
}

void GetBandwidthCounterRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  auto writer = writeHead(*regs, *this);
  for (int i = 0; const auto& [phyPortId, entry] : port_) {
    TRACE(7, "{} port[{}] phyPortId {} clear {}", regs->name(), i, phyPortId, entry.clear);
    // The clear flag belongs to each port here, so one request can clear some counters and leave
    // others.
    writer.write(phyPortId, entry.clear);
    ++i;
  }
}

bool GetBandwidthCounterRequest::parseOutput(const Regs& regs) {
  // A record is seven 8-byte counters, 56 bytes in all: the timer at 0, the egress group from 8
  // and the ingress group from 32. Within both groups the order is p, cpl, np.
  return readAnswers<56>(regs, *this, [](const OutputBlock<56>& record) {
    return PortBandwidthCounters{
        .timer = record.at<0, U64>(),
        .egr = {.p = record.at<8, U64>(), .cpl = record.at<16, U64>(), .np = record.at<24, U64>()},
        .ing = {.p = record.at<32, U64>(), .cpl = record.at<40, U64>(), .np = record.at<48, U64>()},
    };
  });
}

void SetupLatencyCounterRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  auto writer = writeHead(*regs, *this);
  for (int i = 0; const auto& [egress, ingress] : port_) {
    TRACE(7, "{} port[{}] egress {} ingress {}", regs->name(), i, egress, ingress);
    writer.write(egress, ingress);
    ++i;
  }
}

void GetLatencyCounterSetupRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeEgressPorts(*regs, *this);
}

bool GetLatencyCounterSetupRequest::parseOutput(const Regs& regs) {
  // Each answer is a single byte, the ingress port set for the egress port at the same position.
  return readAnswers<1>(regs, *this,
                        [](const OutputBlock<1>& record) { return record.at<0, IngressPortId>(); });
}

void GetLatencyCounterRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  // Unlike the bandwidth request, this one has a single clear flag in the head, which covers all
  // its ports.
  writeEgressPorts(*regs, *this, clear_);
}

bool GetLatencyCounterRequest::parseOutput(const Regs& regs) {
  // Two 16-bit values, the current one at offset 0 and the maximum at offset 2.
  return readAnswers<4>(regs, *this, [](const OutputBlock<4>& record) {
    return PortLatencyCounters{.cur = record.at<0, U16>(), .max = record.at<2, U16>()};
  });
}

// Takes no ports; add them before the input is written, since the head's count comes from them.
Nubo::Ptr<SetupBandwidthCountersRequest> setupBandwidthCountersRequestFactory() {
  return Nubo::make<SetupBandwidthCountersRequest>();
}

Nubo::Ptr<GetBandwidthCounterRequest> getBandwidthCounterRequestFactory() {
  return Nubo::make<GetBandwidthCounterRequest>();
}

Nubo::Ptr<SetupLatencyCounterRequest> setupLatencyCounterRequestFactory() {
  return Nubo::make<SetupLatencyCounterRequest>();
}

Nubo::Ptr<GetLatencyCounterSetupRequest> getLatencyCounterSetupRequestFactory() {
  return Nubo::make<GetLatencyCounterSetupRequest>();
}

Nubo::Ptr<GetLatencyCounterRequest> getLatencyCounterRequestFactory() {
  return Nubo::make<GetLatencyCounterRequest>();
}

}  // namespace Microsemi::MRPC::PMon
