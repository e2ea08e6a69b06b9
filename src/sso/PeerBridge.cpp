#include "sso/PeerBridge.h"

#include <concepts>
#include <limits>

#include "sso/Log.h"
#include "sso/Trace.h"

namespace Tarnwell::SSO {
namespace {

constexpr U12 busNumbersOffset = 0x18;
constexpr U12 expressOffset = 0x40;
constexpr U12 aerOffset = 0x100;
constexpr U12 acsOffset = 0x1BC;

Pci::Header::Command withBusMaster(Pci::Header::Command command, bool busMaster) {
  command.busMasterIs(busMaster);
  return command;
}

/// A bridge that does not answer reads all ones, which none of the registers saved here can hold.
/// Such a value is not the bridge's, and writing it back would corrupt the peer's settings.
template <std::unsigned_integral Raw>
bool answered(Raw value) {
  return value != std::numeric_limits<Raw>::max();
}

}  // namespace

PeerDomain::PeerBridge::PeerBridge(Nubo::String name, const Nubo::Ptr<Pci::Header>& hdr)
    : name_(std::move(name)), capAER_(Pci::Cap::AER::AERIs(hdr, aerOffset)) {}

void PeerDomain::PeerBridge::aerCheck(bool verbose) {
  // Writing a status bit clears it.
  const auto ue = capAER_->ueSta();
  if (ue.value() != 0 || verbose) TRACE(7, "{} AER.ueSta {:#x}", name_, ue);
  if (ue.value() != 0) capAER_->ueStaIs(ue);

  const auto ce = capAER_->ceSta();
  if (ce.value() != 0 || verbose) TRACE(7, "{} AER.ceSta {:#x}", name_, ce);
  if (ce.value() != 0) capAER_->ceStaIs(ce);
}

bool PeerDomain::PeerBridge::setBusMaster(Pci::Header& hdr, Pci::Header::Command command,
                                          bool busMaster) const {
  if (command.busMaster() == busMaster) {
    TRACE(7, "{} PCI.command {:#x}", name_, command);
    return true;
  }
  const auto written = withBusMaster(command, busMaster);
  hdr.commandIs(written);
  const auto readBack = hdr.command();
  TRACE(7, "{} PCI.command {:#x} -> {:#x}: {:#x}", name_, command, written, readBack);
  return readBack.busMaster() == busMaster;
}

bool PeerDomain::PeerBridge::fail(const Nubo::String& reason) const {
  Oxel::log(ssoFailure, name_, reason);
  return false;
}

PeerDomain::USP::USP(Nubo::String name, const Nubo::Ptr<Pci::Hdr::Type1>& hdr)
    : PeerBridge(std::move(name), hdr), hdr_(hdr) {}

bool PeerDomain::USP::acquire() {
  const bool busNumbersClear = clearBusNumbers();
  savedCmd_ = hdr_->command();
  const bool busMasterClear = setBusMaster(*hdr_, savedCmd_, false);
  return (busNumbersClear && busMasterClear) || fail("peer PCIe.reg32[0x18] access failed.");
}

bool PeerDomain::USP::clearBusNumbers() {
  savedReg18_ = hdr_->reg32(busNumbersOffset);
  if (savedReg18_ == 0) {
    TRACE(7, "{} PCI.reg32[0x18] {:#x}", name(), savedReg18_);
    return true;
  }
  hdr_->reg32Is(busNumbersOffset, 0);
  const U32 readBack = hdr_->reg32(busNumbersOffset);
  TRACE(7, "{} PCI.reg32[0x18] {:#x} -> {:#x}: {:#x}", name(), savedReg18_, 0, readBack);
  return readBack == 0;
}

void PeerDomain::USP::release() {
  const auto command = std::exchange(savedCmd_, {});
  if (command.busMaster() && answered(command.value())) {
    TRACE(7, "{} PCI.command -> {:#x}", name(), command);
    hdr_->commandIs(command);
  }
  const U32 busNumbers = std::exchange(savedReg18_, 0);
  if (busNumbers != 0 && answered(busNumbers)) {
    TRACE(7, "{} PCI.reg32[0x18] -> {:#x}", name(), busNumbers);
    hdr_->reg32Is(busNumbersOffset, busNumbers);
  }
}

PeerDomain::VEP::VEP(Nubo::String name, const Nubo::Ptr<Pci::Hdr::Type0>& hdr)
    : PeerBridge(std::move(name), hdr), hdr_(hdr) {}

bool PeerDomain::VEP::acquire() {
  savedCmd_ = hdr_->command();
  return setBusMaster(*hdr_, savedCmd_, true) || fail("peer PCI.command access failed.");
}

void PeerDomain::VEP::release() {
  if (savedCmd_.busMaster()) return;
  TRACE(7, "{} PCI.command -> {:#x}", name(), savedCmd_);
  hdr_->commandIs(withBusMaster(hdr_->command(), false));
}

PeerDomain::DSP::DSP(Nubo::String name, Nubo::String brName, Nubo::String ntdName,
                     const Nubo::Ptr<Pci::Hdr::Type1>& hdr)
    : PeerBridge(std::move(name), hdr),
      brName_(std::move(brName)),
      ntdName_(std::move(ntdName)),
      capExp_(Pci::Cap::Express::ExpressIs(hdr, expressOffset)),
      capACS_(Pci::Cap::ACS::ACSIs(hdr, acsOffset)) {}

bool PeerDomain::DSP::acquire() {
  if (!clearCompletionRedirect()) return fail("peer ACS.ctl access failed.");
  return checkLink() || fail(fmt::format("ntd {} link down", ntdName_));
}

bool PeerDomain::DSP::clearCompletionRedirect() {
  savedAcsCtl_ = capACS_->ctl();
  if (!savedAcsCtl_.p2pCplRedir()) {
    TRACE(7, "{} ntd {} ACS.ctl {:#x}", name(), ntdName_, savedAcsCtl_);
    return true;
  }
  auto written = savedAcsCtl_;
  written.p2pCplRedirIs(false);
  capACS_->ctlIs(written);
  const auto readBack = capACS_->ctl();
  TRACE(7, "{} ntd {} ACS.ctl {:#x} -> {:#x}: {:#x}", name(), ntdName_, savedAcsCtl_, written,
        readBack);
  return !readBack.p2pCplRedir();
}

bool PeerDomain::DSP::checkLink() const {
  const auto status = capExp_->lnkSta();
  TRACE(7, "{} ntd {} Express.lnkSta {:#x}: linkActive {}", name(), ntdName_, status,
        status.linkActive());
  return status.linkActive();
}

void PeerDomain::DSP::release() {
  checkLink();  // For its trace.
  if (!savedAcsCtl_.p2pCplRedir() || !answered(savedAcsCtl_.value())) return;
  TRACE(7, "{} ACS.ctl -> {:#x}", name(), savedAcsCtl_);
  capACS_->ctlIs(savedAcsCtl_);
}

}  // namespace Tarnwell::SSO
