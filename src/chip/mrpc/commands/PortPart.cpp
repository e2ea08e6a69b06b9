#include "chip/mrpc/commands/PortPart.h"

#include <bit>

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {
namespace {

constexpr U8 maxRecords = 47;

/// The record of a logical port without a physical one. The upstream port always has one.
constexpr U16 noPhyPort = 0xFFFF;

}  // namespace

void GetStackBifurcationRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, static_cast<U8>(subCmd()), stackId_);
}

bool GetStackBifurcationRequest::parseOutput(const Regs& regs) {
  const auto reply = OutputReader(regs).next<8>();
  if (SubCommand{reply.at<0>()} != subCmd() || reply.bits<1, 3, 0>() != stackId_) return false;

  for (U32 port = 0; port < portsPerStack; ++port) {
    const auto code = static_cast<U8>((reply.at<4, U32>() >> (4 * port)) & 0xF);
    if (code != 0 && !std::has_single_bit(code)) {
      TRACE(0, "Bifurcation code for port {} stack {} is invalid: {}", port, stackId_, code);
      return false;
    }
    stackBifurcationCodeIs(port, code);
  }
  return true;
}

void PortBindRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), partId_, logPortId_, phyPortId_);
}

void PortUnbindRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), partId_, logPortId_, option_);
}

void PortInfoRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), phyPortId_);
}

bool PortInfoRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  const U8 count = reader.next<4>().at<0>();
  const bool valid = count <= maxRecords;
  TRACE(levelFor(valid), "{} count {}", regs.name(), count);
  if (!valid) return false;

  if (!output_) output_ = portInfoOutputFactory();
  for (U8 i = 0; i < count; ++i) {
    const auto record = reader.next<4>();
    if (record.at<0>() != phyPortId_) {
      TRACE(0, "{} invalid PortInfo output: 0x{:x}", regs.name(), record.at<0, U32>());
      return false;
    }
    output_->portInfoIs({.phyPortId = record.at<0, PhyPortId>(),
                         .partId = record.at<1, PartId>(),
                         .logPortId = record.at<2, LogPortId>(),
                         .bindingInfo = record.at<3, PortBindingInfo>()});
  }
  return true;
}

void PartInfoRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), partId_);
}

bool PartInfoRequest::parseOutput(const Regs& regs) {
  OutputReader reader(regs);
  const auto head = reader.next<4>();
  const U8 count = head.at<1>();
  const bool valid = head.at<0, S8>() == partId_.value() && count <= maxRecords;
  TRACE(levelFor(valid), "{} partId {} count {}", regs.name(), head.at<0>(), count);
  if (!valid) return false;

  if (!output_) output_ = partInfoOutputFactory();
  output_->partIdIs(partId_);
  for (U8 logPort = 0; logPort < count; ++logPort) {
    const auto record = reader.next<2>();
    const bool unbound = logPort != 0 && record.at<0, U16>() == noPhyPort;
    if (record.at<0>() > PhyPortId::max && !unbound) {
      TRACE(0, "{} invalid PartInfo output: 0x{:x}", regs.name(), record.at<0, U16>());
      return false;
    }
    output_->portInfoIs({.logPortId = LogPortId(logPort),
                         .phyPortId = record.at<0, PhyPortId>(),
                         .bindingInfo = record.at<1, PortBindingInfo>()});
  }
  return true;
}

Nubo::Ptr<GetStackBifurcationRequest> getStackBifurcationRequestFactory(U8 stackId) {
  return Nubo::make<GetStackBifurcationRequest>(stackId);
}

Nubo::Ptr<PortBindRequest> portBindRequestFactory(PartId partId, LogPortId logPortId,
                                                  PhyPortId phyPortId) {
  return Nubo::make<PortBindRequest>(partId, logPortId, phyPortId);
}

Nubo::Ptr<PortUnbindRequest> portUnbindRequestFactory(PartId partId, LogPortId logPortId,
                                                      PortUnbindOption option) {
  return Nubo::make<PortUnbindRequest>(partId, logPortId, option);
}

Nubo::Ptr<PortInfoRequest> portInfoRequestFactory(U8 phyPortId) {
  return Nubo::make<PortInfoRequest>(phyPortId);
}

Nubo::Ptr<PartInfoRequest> partInfoRequestFactory(PartId partId) {
  return Nubo::make<PartInfoRequest>(partId);
}

Nubo::Ptr<PortInfoOutput> portInfoOutputFactory() { return Nubo::make<PortInfoOutput>(); }

Nubo::Ptr<PartInfoOutput> partInfoOutputFactory() { return Nubo::make<PartInfoOutput>(); }

}  // namespace Microsemi::MRPC
