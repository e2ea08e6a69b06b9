/*
 * Opens windows onto a switch's global address space through the management endpoint's BAR, and
 * wraps them in typed register views. The accessors take offset and length from the GAS map, or
 * compute the offset from a partition or instance number. They then go through gasPciHamImpl to
 * pciHamImpl, which enables the function and opens the window. A command driver is built either on
 * such a window or on a socket connection to the agent.
 */
#include "chip/MEP.h"

#include "chip/mrpc/Client.h"
#include "chip/mrpc/MmioDriver.h"
#include "chip/ntb/NtbCfg.h"

namespace Microsemi {
namespace {

using enum GAS::Offsets;

constexpr U32 partCfgSize = 0x400;
constexpr U32 pffCsrSize = 0x1000;

// Blocks of one kind lie back to back: partition 2 is at 0x4000 + 0x400 * 2 = 0x4800, and instance
// 3 is at 0x134000 + 0x1000 * 3 = 0x137000.
constexpr U32 blockOffset(GAS::Offsets first, U32 size, U8 index) {
  return static_cast<U32>(first) + size * index;
}

Nubo::String numbered(std::string_view block, int number) {
  return fmt::format("{}({})", block, number);
}

}  // namespace

// Only the function number changes, so 0000:03:00.0 gives 0000:03:00.1.
Nubo::Ptr<MEP> MEP::fromUpstreamBrAddr(Inventory::PciAddress bridge) {
  return MEPIs(Inventory::PciAddress{bridge.domain, bridge.bus, bridge.device, 1});
}

Nubo::Ptr<Fru::HamImpl> MEP::mrpcRegs() const {
  return region("mrpcRegs", GAS_MRPC_OFFSET, GAS_MRPC_LENGTH);
}

Nubo::Ptr<GAS::TopCfg> MEP::topCfg() const {
  return GAS::topCfgFactory(region("topCfg", GAS_TOP_CFG_OFFSET, GAS_TOP_CFG_LENGTH));
}

Nubo::Ptr<GAS::EventsRegs> MEP::eventsRegs() const {
  return GAS::eventsRegsFactory(region("eventsRegs", GAS_EVENTS_OFFSET, GAS_EVENTS_LENGTH));
}

Nubo::Ptr<Fru::HamImpl> MEP::sysInfoRegs() const {
  return region("sysInfoRegs", GAS_SYS_INFO_OFFSET, GAS_SYS_INFO_LENGTH);
}

Nubo::Ptr<GAS::PartCfg> MEP::partCfg(PartId partId) const {
  if (!partId.isValid()) return nullptr;
  const U32 offset = blockOffset(GAS_PART_CFG_OFFSET, partCfgSize, static_cast<U8>(partId.value()));
  return GAS::partCfgFactory(
      gasPciHamImpl(numbered("partCfg", partId.value()), offset, partCfgSize));
}

Nubo::Ptr<NTB::NtbCfg> MEP::ntbCfg() const {
  return NTB::ntbCfgFactory(region("ntbCfg", GAS_NTB_CFG_OFFSET, GAS_NTB_CFG_LENGTH));
}

Nubo::Ptr<Pci::Hdr::Type0> MEP::vepCsr(PffInstId instance) const {
  // Tested here as well as in pffCsrHamImpl, so that its null is not handed on to the header
  // check.
  if (!instance.isValid()) return nullptr;
  return Pci::Hdr::Type0::check(pffCsrHamImpl(numbered("vepCsr", instance.value()), instance));
}

Nubo::Ptr<Pci::Hdr::Type1> MEP::brCsr(PffInstId instance) const {
  if (!instance.isValid()) return nullptr;
  return Pci::Hdr::Type1::check(pffCsrHamImpl(numbered("brCsr", instance.value()), instance));
}

Nubo::Ptr<MRPC::Driver> MEP::mrpcDriver(MrpcIf how) const {
  switch (how) {
    case MrpcIf::Mmio: return MRPC::mmioDriverFactory(mrpcRegs());
    // The service goes by the endpoint's address, so the server must listen under the same string.
    case MrpcIf::Client: return MRPC::Client::connect(valueToStrep(pciAddr_));
  }
  // Reached only by a value outside the enumeration.
  return nullptr;
}

// Describes the window without opening it. The file is named after the BAR, as in resource0 for
// BAR 0.
Nubo::Ptr<Fru::PciHam> MEP::pciHam(const Nubo::String& name, Pci::BarNo bar, U32 offset,
                                   U32 size) const {
  return Nubo::make<Fru::PciHam>(fmt::format("{}::{}", pciAddr_, name), offset, size,
                                 fmt::format("resource{}", bar), "", "", pciAddr_,
                                 Inventory::PciId(), true);
}

Nubo::Ptr<Fru::HamImpl> MEP::pciHamImpl(const Nubo::String& name, Pci::BarNo bar, U32 offset,
                                        U32 size) const {
  auto hamImpl = pciHam(name, bar, offset, size)->hamImpl();
  // Must come before the window is used: a function that is not enabled may not answer accesses to
  // its BAR.
  hamImpl->attributeIs("enable", "1");
  hamImpl->open();
  return hamImpl;
}

Nubo::Ptr<Fru::HamImpl> MEP::gasPciHamImpl(const Nubo::String& name, U32 offset, U32 size) const {
  return pciHamImpl(name, gasBar(), offset, size);
}

Nubo::Ptr<Fru::HamImpl> MEP::pffCsrHamImpl(const Nubo::String& name, PffInstId instance) const {
  if (!instance.isValid()) return nullptr;
  const U32 offset = blockOffset(GAS_PFF_CSR_OFFSET, pffCsrSize, instance.value());
  return gasPciHamImpl(name, offset, pffCsrSize);
}

Nubo::Ptr<Fru::HamImpl> MEP::region(const Nubo::String& name, GAS::Offsets offset,
                                    GAS::Offsets length) const {
  return gasPciHamImpl(name, static_cast<U32>(offset), static_cast<U32>(length));
}

Nubo::Ptr<MEP> mEPFactory(Inventory::PciAddress pciAddr) { return MEP::MEPIs(pciAddr); }

}  // namespace Microsemi
