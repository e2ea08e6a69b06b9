// The simulated chassis: a switch for each switch configuration in the state database, behind
// every register window that is opened while the chassis exists. It enumerates the switches and
// their endpoints, and carries out power-cycle requests. Make it before the agent is launched.
//
// The hardware outlasts its configuration and the agent. A slice's ports that are first seen while
// this supervisor is the switchover standby start out in the peer's partition. A supervisor's
// partition has the number of its cell.
#pragma once

#include "platform/framework/Framework.h"
#include "platform/state/Card.h"
#include "sim/Board.h"

namespace Sim {

class Chassis {
 public:
  /// How long a card stays dark in a power cycle.
  static constexpr Nubo::Duration powerCycleTime = 1.0;

  explicit Chassis(const AgentBase::Framework& framework);
  Chassis(const Chassis&) = delete;
  Chassis& operator=(const Chassis&) = delete;
  ~Chassis();

  /// The switch of that configuration, which must have its upstream bridge.
  Switch& chip(const Nubo::String& name);

  /// Keeps a PCI device out of this supervisor's PCI device status.
  void withheldIs(const Nubo::String& pciDeviceName, bool withheld);

  /// Otherwise the requests are only counted.
  bool cyclesPower = true;
  /// The slot of every request so far.
  const std::vector<Nubo::String>& powerCycleRequests() const { return powerCycleRequests_; }

  /// Tells in the trace who owns each downstream port now.
  void narrateOwners();

 private:
  void scanSoon();
  void scan();
  void scanSwitches(const Nubo::String& path, const Nubo::String& microsemiPath,
                    Description description);
  Nubo::Ptr<const Hardware::Microsemi::GpioConfig> gpioConfig(const Nubo::String& microsemiPath,
                                                              const Nubo::String& name);
  void install(const Nubo::String& name, const Description& description);

  /// The entities at `path`, in which "*" stands for any name. A change there is scanned.
  template <class T>
  std::vector<Nubo::Ptr<T>> watchPath(std::string_view path);
  template <class... Publishers>
  void watch(const Publishers&... publishers);

  Nubo::Ptr<Fru::HamImpl> open(const Fru::PciWindow& window);
  void handlePowerCycleRequest(const Nubo::String& slot);
  void stepPowerCycle(const Nubo::String& slot);
  Nubo::Ptr<Hardware::Card::CardStatus> cardStatus(const Nubo::String& slot) const;

  Nubo::Ptr<Ulvra::EntityManager> database_;
  Nubo::Ptr<const Redundancy::RedundancyStatus> redundancy_;
  std::set<Nubo::String> withheld_;
  std::map<Nubo::String, Board> boards_;
  std::vector<Nubo::Subscription> watched_;
  Oxel::Timer scanTimer_{nullptr, [this] { scan(); }};

  std::vector<Nubo::String> powerCycleRequests_;
  std::map<Nubo::String, Oxel::Timer> powerCycles_;  // By slot.
  std::set<Nubo::String> darkSlots_;
};

}  // namespace Sim
