/*
 * Checks that a port function is the one the configuration means, and only then lets link control
 * reach its registers. The constructor settles this once in controlsPort_, on which both link
 * control and the binding machine depend. That machine is made or dropped by maybeInitPortBindSm,
 * which looks at the role of the slice and the state of the switchover at the moment of the call,
 * so a change in either takes effect only when it is called again.
 */
#include "pm853x/BridgeDriver.h"

#include "agent/Trace.h"
#include "chip/pci/Express.h"
#include "chip/pci/Header.h"
#include "pm853x/PortBindSm.h"
#include "pm853x/SwitchDriver.h"

namespace Tarnwell::PM853x {
namespace {

constexpr U16 switchVendor = 0x11F8;
constexpr U12 expressOffset = 0x40;

/// Undefined when the configuration names none, or none that the switch can have.
Microsemi::PhyPortId firstPhyPort(const Hardware::PcieSwitch::BridgeConfig& config) {
  using Microsemi::PhyPortId;
  const auto& ports = config.upstreamPort();
  // Only the first port of the set counts, and its number is checked before an id is made from it.
  if (ports.empty() || !PhyPortId::accepts(*ports.begin())) return {};
  return PhyPortId(*ports.begin());
}

}  // namespace

BridgeDriver::BridgeDriver(const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig,
                           const Nubo::Ptr<Pci::Hdr::Type1>& pffCsr, Microsemi::LogPortId logPortId,
                           const SwitchDriver* switchDriver)
    : Tarnwell::BridgeDriver(hwBrConfig),
      logPortId_(logPortId),
      phyPortId_(firstPhyPort(*hwBrConfig)),
      switchDriver_(switchDriver),
      expCap_(pffCsr ? Pci::Cap::Express::ExpressIs(pffCsr, expressOffset) : nullptr) {
  // The order matters: pffInit reads expCap_, and maybeInitPortBindSm reads controlsPort_. The
  // physical port is looked at last, so its absence is traced only for a downstream bridge whose
  // function has passed.
  controlsPort_ = pffInit(pffCsr.get()) && !brIsUpstream() && hasPhyPort();
  maybeInitPortBindSm();
}

BridgeDriver::~BridgeDriver() = default;

Microsemi::PartId BridgeDriver::partId() const { return switchDriver_->partId(); }

Nubo::Ptr<PortBindSm> BridgeDriver::portBindSm() const { return portBindSm_.get(); }

bool BridgeDriver::pffInit(const Pci::Hdr::Type1* pffCsr) const {
  // Without a function the values stay at their defaults, so the trace still comes out and the
  // vendor comparison fails. With one, a bridge for logical port 3 must also find port 3 in its
  // link capabilities.
  const U16 vendor = pffCsr ? pffCsr->vendor() : 0;
  const auto capId = pffCsr ? expCap_->capId() : Pci::Capability::Id{};
  const U8 port = pffCsr ? expCap_->lnkCap().port() : 0;
  const bool ok = vendor == switchVendor && capId == Pci::Capability::Id::Express &&
                  std::cmp_equal(port, logPortId_.value());
  TRACE(ok ? 7 : 0, "{} ({}) vendor {:#x} expCap::capId {:#x} lnkCap::port {} ({})", name(),
        hwBrConfig()->slotName(), vendor, Nubo::toBits(capId), port, ok ? "ok" : "fail");
  return ok;
}

bool BridgeDriver::hasPhyPort() const {
  if (phyPortId_.isValid()) return true;
  TRACE(0, "{} ({}) has no valid physical port", name(), hwBrConfig()->slotName());
  return false;
}

bool BridgeDriver::linkActive() const { return expCap_->lnkSta().linkActive(); }

bool BridgeDriver::linkDisable() const { return expCap_->lnkCtl().linkDisable(); }

void BridgeDriver::linkDisableIs(bool disable) {
  // Reads the register and changes the one bit, so that the other link controls are written back
  // as they were.
  const auto old = expCap_->lnkCtl();
  auto control = old;
  control.linkDisableIs(disable);
  TRACE(7, "{} ({}) lnkCtl {:#x} -> {:#x}", name(), hwBrConfig()->slotName(), old, control);
  expCap_->lnkCtlIs(control);
}

void BridgeDriver::handleLinkControl() {
  if (!controlsPort_) return;
  TRACE(7, "{} ({}) linkControl {}", name(), hwBrConfig()->slotName(), linkControl());
  // An unknown link control leaves the hardware bit alone, but the binding machine is still told.
  // When there is a write, it comes before the machine looks at its state.
  if (linkControl() != LinkControl::linkControlUnknown) {
    linkDisableIs(linkControl() == LinkControl::linkControlDisable);
  }
  if (portBindSm_) portBindSm_->handleState();
}

void BridgeDriver::maybeInitPortBindSm() {
  const bool standby = switchDriver_->isSsoStandbySlice();
  TRACE(7, "{} brIsUpstream {} isSsoStandbySlice {}", name(), brIsUpstream(), standby);
  const auto& switchover = switchDriver_->switchoverSm();
  const bool switchingOver =
      switchover && switchover->state() != SSO::SwitchoverSmBase::State::Ready;
  // A standby slice has no machine while the switchover machine is absent or Ready, and gets one
  // as soon as it is in another state. A machine that exists is kept, so repeated calls don't
  // restart a binding.
  if (!controlsPort_ || (standby && !switchingOver)) {
    portBindSm_.reset();
  } else if (!portBindSm_) {
    portBindSm_ = PortBindSm::PortBindSmIs(this);
  }
}

}  // namespace Tarnwell::PM853x
