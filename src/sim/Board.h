// One simulated switch in its chassis, which owns the board. It is wired as the switch's
// configuration says, and keeps the PCI device status in step with the switch's links.
#pragma once

#include "platform/state/EntityManager.h"
#include "platform/state/Microsemi.h"
#include "platform/state/PcieSwitch.h"
#include "sim/Switch.h"

namespace Sim {

/// All that the state database says about the hardware of one switch.
struct Description {
  Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> config;
  Nubo::Ptr<const Hardware::Microsemi::GpioConfig> gpio;
  Nubo::Ptr<const Hardware::PciDeviceConfigDir> topology;
  /// The other supervisor is the active one, and has brought the ports up.
  bool peerOwnsPorts = false;

  /// Nothing while the configuration is incomplete.
  std::optional<Inventory::PciAddress> upstreamAddress() const;
};

class Board {
 public:
  /// Says whether a PCI device is kept out of the status, by its name.
  using Withheld = std::function<bool(const Nubo::String&)>;

  Board(Layout layout, Nubo::Ptr<Ulvra::EntityManager> database, Withheld withheld);

  Switch& chip() { return chip_; }
  const Nubo::String& slotName() const { return slotName_; }

  /// Touches only what is new in `description`, so that the state of the hardware stays.
  void wire(const Description& description);
  void poweredIs(bool powered);
  /// Takes all its functions out of the PCI device status, before the board goes.
  void withdraw();
  /// Brings the PCI device status up to date, from the event loop and ahead of other timers.
  void enumerateSoon() { timer_.timeMinIs(0); }

 private:
  struct Function {
    Nubo::String name;
    Inventory::PciAddress address;
    /// The port that an endpoint hangs on; bridges have none.
    std::optional<U8> port{};
  };

  void wireBridge(const Description& description, const Hardware::PcieSwitch::BridgeConfig& bridge);
  void wireEndpoint(const Description& description, Function endpoint);
  void wirePins(const Description& description);
  void showToPeer(const Function& function);

  void enumerate();
  void enumerateHostBridge(Hardware::PciDeviceStatusDir& statusDir);
  bool isVisible(const Function& function);
  void publish(Hardware::PciDeviceStatusDir& statusDir, const Function& function);

  Switch chip_;
  Nubo::Ptr<Ulvra::EntityManager> database_;
  Withheld withheld_;
  Nubo::String slotName_;

  std::vector<Function> functions_;  // The upstream bridge is the last.
  Nubo::String hostBridge_;
  bool hostBridgeIsNew_ = false;
  std::set<U8> wiredPorts_;
  std::map<U16, Pin::Direction> wiredPins_;
  std::set<Nubo::String> shownToPeer_;
  std::set<Nubo::String> enumerated_;
  Oxel::Timer timer_{nullptr, [this] { enumerate(); }};
};

}  // namespace Sim
