// The driver of one port of a PM853x switch, owned by its bridge machine. For a downstream port it
// writes link control to the port function and owns the machine that binds the port.
//
// A bridge whose function or ports are not what the configuration says gets an inert driver, which
// does neither: it might be somebody else's port.
#pragma once

#include "agent/BridgeDriver.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Child.h"

namespace Pci {
namespace Hdr {
class Type1;
}
namespace Cap {
class Express;
}
}  // namespace Pci

namespace Tarnwell::PM853x {

class PortBindSm;
class SwitchDriver;

class BridgeDriver : public Tarnwell::BridgeDriver {
 public:
  /// `pffCsr` is the configuration header of the bridge's port function, or null for none.
  BridgeDriver(const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig,
               const Nubo::Ptr<Pci::Hdr::Type1>& pffCsr, Microsemi::LogPortId logPortId,
               const SwitchDriver* switchDriver);
  ~BridgeDriver() override;
  NUBO_CREATOR(BridgeDriver);

  const SwitchDriver* switchDriver() const { return switchDriver_; }
  Microsemi::PartId partId() const;
  Microsemi::LogPortId logPortId() const { return logPortId_; }
  /// As configured when the driver was made.
  Microsemi::PhyPortId phyPortId() const { return phyPortId_; }
  bool brIsUpstream() const { return logPortId_.value() == 0; }

  /// Both ask the hardware. Not for an inert driver.
  bool linkActive() const;
  bool linkDisable() const;

  void handleLinkControl() override;

  /// Null for the upstream bridge, an inert one, and on the standby until a switchover begins.
  Nubo::Ptr<PortBindSm> portBindSm() const;
  void maybeInitPortBindSm();

 private:
  bool pffInit(const Pci::Hdr::Type1* pffCsr) const;
  bool hasPhyPort() const;
  void linkDisableIs(bool disable);

  Microsemi::LogPortId logPortId_;
  Microsemi::PhyPortId phyPortId_;
  const SwitchDriver* switchDriver_;
  Nubo::Ptr<Pci::Cap::Express> expCap_;
  bool controlsPort_ = false;  // Downstream, and not inert.
  Nubo::Child<PortBindSm> portBindSm_{this};
};

}  // namespace Tarnwell::PM853x
