// A handle on a switch's management endpoint, the PCI function whose BAR 0 maps the global address
// space. It holds only the function's address: every call opens a new window, which the caller
// owns.
#pragma once

#include "chip/gas/EventsRegs.h"
#include "chip/gas/Offsets.h"
#include "chip/gas/PartCfg.h"
#include "chip/gas/TopCfg.h"
#include "chip/pci/Header.h"
#include "chip/pci/Id.h"
#include "platform/fru/PciHam.h"

namespace Microsemi {

namespace MRPC {
class Driver;
}
namespace NTB {
class NtbCfg;
}

class MEP : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(MrpcIf, U8, (Mmio, 0), (Client, 1));

  explicit MEP(Inventory::PciAddress pciAddr) : pciAddr_(pciAddr) {}
  NUBO_CREATOR(MEP);

  /// The endpoint is function 1 of the switch's upstream bridge.
  static Nubo::Ptr<MEP> fromUpstreamBrAddr(Inventory::PciAddress bridge);

  Inventory::PciAddress pciAddr() const { return pciAddr_; }
  static constexpr Pci::BarNo gasBar() { return Pci::BarNo(0); }

  Nubo::Ptr<Fru::HamImpl> mrpcRegs() const;
  Nubo::Ptr<GAS::TopCfg> topCfg() const;
  Nubo::Ptr<GAS::EventsRegs> eventsRegs() const;
  Nubo::Ptr<Fru::HamImpl> sysInfoRegs() const;
  /// Null for the undefined partition, whose block would lie among the NTB registers.
  Nubo::Ptr<GAS::PartCfg> partCfg(PartId partId) const;
  Nubo::Ptr<NTB::NtbCfg> ntbCfg() const;

  /// The header of a virtual endpoint or a bridge; null when the function is something else, or
  /// the instance is undefined.
  Nubo::Ptr<Pci::Hdr::Type0> vepCsr(PffInstId instance) const;
  Nubo::Ptr<Pci::Hdr::Type1> brCsr(PffInstId instance) const;

  /// A command channel for another program: the registers themselves, or a client of the agent's
  /// socket. Null when there is none.
  Nubo::Ptr<MRPC::Driver> mrpcDriver(MrpcIf how) const;

  Nubo::Ptr<Fru::PciHam> pciHam(const Nubo::String& name, Pci::BarNo bar, U32 offset,
                                U32 size) const;
  /// Enables the function and opens the window.
  Nubo::Ptr<Fru::HamImpl> pciHamImpl(const Nubo::String& name, Pci::BarNo bar, U32 offset,
                                     U32 size) const;
  Nubo::Ptr<Fru::HamImpl> gasPciHamImpl(const Nubo::String& name, U32 offset, U32 size) const;
  /// Null for the undefined instance, whose block would lie past the last function's.
  Nubo::Ptr<Fru::HamImpl> pffCsrHamImpl(const Nubo::String& name, PffInstId instance) const;

 private:
  Nubo::Ptr<Fru::HamImpl> region(const Nubo::String& name, GAS::Offsets offset,
                                 GAS::Offsets length) const;

  Inventory::PciAddress pciAddr_;
};

Nubo::Ptr<MEP> mEPFactory(Inventory::PciAddress pciAddr);

}  // namespace Microsemi
