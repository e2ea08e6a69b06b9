/*
 * Finds the switch configurations in the state database and keeps a Board for each, through which
 * register windows are opened and slots are power-cycled. Changes in the watched entities only arm
 * a timer; the scan that follows walks the database again, renews the subscriptions, wires each
 * complete configuration and has every board enumerate. A board stays when its configuration
 * disappears, and is replaced only when its upstream bridge has another address.
 */
#include "sim/Chassis.h"

#include "platform/framework/Cell.h"
#include "sim/Trace.h"

namespace Sim {

Chassis::Chassis(const AgentBase::Framework& framework)
    : database_(framework.entityManager()), redundancy_(framework.redundancyStatus()) {
  Fru::windowProviderIs([this](const Fru::PciWindow& window) { return open(window); });
  scanSoon();
}

// The provider holds `this`, so it must not outlast the chassis.
Chassis::~Chassis() { Fru::windowProviderIs({}); }

Nubo::Ptr<Fru::HamImpl> Chassis::open(const Fru::PciWindow& window) {
  for (auto& [name, board] : boards_) {
    if (auto opened = board.chip().open(window)) return opened;
  }
  return deadWindow(window);
}

Switch& Chassis::chip(const Nubo::String& name) {
  // A pending scan is done at once, so that a configuration written just before has its board. An
  // unknown name makes at() throw.
  if (scanTimer_.timeMin() != Oxel::never) scan();
  return boards_.at(name).chip();
}

void Chassis::withheldIs(const Nubo::String& pciDeviceName, bool withheld) {
  withheld_.erase(pciDeviceName);
  if (withheld) withheld_.insert(pciDeviceName);
  // The scan ends with an enumeration of every board, which adds or removes the device.
  scanSoon();
}

void Chassis::narrateOwners() {
  for (auto& [name, board] : boards_) {
    for (const Port& port : board.chip().ports()) port.narrateOwner();
  }
}

// Overdue from the start, so that the hardware is there before the agent's next step.
void Chassis::scanSoon() { scanTimer_.timeMinIs(0); }

template <class... Publishers>
void Chassis::watch(const Publishers&... publishers) {
  (watched_.push_back(publishers.subscriberAdd([this] { scanSoon(); })), ...);
}

template <class T>
std::vector<Nubo::Ptr<T>> Chassis::watchPath(std::string_view path) {
  const auto split = Ulvra::EntityManager::splitPath(path);
  const auto matches = [wanted = split.second](const Nubo::String& name) {
    return wanted == "*" || wanted == name;
  };
  std::vector<Nubo::Ptr<T>> found;
  for (const auto& dir :
       split.first.empty() ? std::vector{database_->root()} : watchPath<Oxel::Dir>(split.first)) {
    watched_.push_back(dir->entryChanged().subscriberAdd([this, matches](const Nubo::String& name) {
      if (matches(name)) scanSoon();
    }));
    for (const auto& [name, entity] : dir->entries()) {
      if (matches(name) && Nubo::as<T>(entity)) found.push_back(Nubo::as<T>(entity));
    }
  }
  return found;
}

void Chassis::scan() {
  // Disarmed first, so that a change made during the scan arms the timer again instead of being
  // lost.
  scanTimer_.disarm();
  // The walk below subscribes to everything anew; without this, each scan would add another set of
  // subscriptions.
  watched_.clear();
  Description common;
  for (const auto& dir : watchPath<Hardware::PciDeviceConfigDir>("hardware/pciDeviceMap/config")) {
    common.topology = dir;
    watch(dir->pciDeviceConfigChanged());
    for (const auto& [name, device] : dir->pciDeviceConfig()) watch(device->childBusChanged());
  }

  scanSwitches(fmt::format("hardware/pcieSwitch/config/cell/{}", Cell::cellId()),
               fmt::format("hardware/pcieSwitch/microsemi/config/cell/{}", Cell::cellId()), common);
  // Only the slices' switches are shared with the other supervisor.
  common.peerOwnsPorts = redundancy_->protocol() == Redundancy::RedundancyProtocol::sso &&
                         redundancy_->mode() == Redundancy::RedundancyMode::standby;
  scanSwitches("hardware/pcieSwitch/config/system", "hardware/pcieSwitch/microsemi/config/slice/*",
               common);
  // Includes boards whose configuration is gone, as they are still part of the chassis.
  for (auto& [name, board] : boards_) board.enumerateSoon();

  for (const auto& fuse : watchPath<Power::SoftwareFuse>("power/fuse/config/*")) {
    watched_.push_back(fuse->powerCycleRequestedChanged().subscriberAdd(
        [this, fuse = fuse.get()](const Nubo::String& slot) {
          // The slot may also be reported when its request is taken back, which must not start a
          // cycle.
          if (fuse->powerCycleRequestedHas(slot)) handlePowerCycleRequest(slot);
        }));
  }
}

void Chassis::scanSwitches(const Nubo::String& path, const Nubo::String& microsemiPath,
                           Description description) {
  for (const auto& dir : watchPath<Hardware::PcieSwitch::PcieSwitchConfigDir>(path)) {
    watch(dir->pcieSwitchConfigChanged());
    for (const auto& [name, config] : dir->pcieSwitchConfig()) {
      watch(config->upstreamBridgeNameChanged(), config->bridgeChanged(), config->pinInitChanged(),
            config->nonTransparentDeviceChanged());
      // `description` is the function's own copy: the topology and the peer's role hold for all
      // its switches, the other two fields are replaced for each.
      description.config = config;
      description.gpio = gpioConfig(microsemiPath, name);
      install(name, description);
    }
  }
}

Nubo::Ptr<const Hardware::Microsemi::GpioConfig> Chassis::gpioConfig(
    const Nubo::String& microsemiPath, const Nubo::String& name) {
  for (const auto& dir : watchPath<Hardware::Microsemi::SwitchConfigDir>(microsemiPath)) {
    watch(dir->switchConfigChanged());
    const auto config = dir->switchConfig(name);
    // With "*" in the path, several directories may match. The first that knows the switch
    // decides, and those passed over stay watched in case it appears there.
    if (!config) continue;
    watch(config->gpioConfigChanged());
    if (config->gpioConfig()) watch(config->gpioConfig()->pinMapChanged());
    return config->gpioConfig();
  }
  return nullptr;
}

void Chassis::install(const Nubo::String& name, const Description& description) {
  const auto address = description.upstreamAddress();
  // While the configuration is incomplete, no board is made, and one that exists stays as it is.
  if (!address) return;

  // A switch at another address is another piece of hardware.
  const auto known = boards_.find(name);
  if (known != boards_.end() && known->second.chip().upstreamBridge() != *address) {
    // Must come before the erasure, since only the board knows which functions it has published.
    known->second.withdraw();
    boards_.erase(known);
  }

  const auto cellId = static_cast<U8>(Cell::cellId());
  // In cell 1 the own partition is 1 and the peer's is 2.
  const Layout layout{name, *address, cellId, static_cast<U8>(3 - cellId)};
  const auto withheld = [this](const Nubo::String& device) { return withheld_.contains(device); };
  // For a known name nothing is constructed and the existing board is wired again, which keeps its
  // hardware state.
  const auto [entry, isNew] = boards_.try_emplace(name, layout, database_, withheld);
  entry->second.wire(description);
  // The slot name is known only after wiring.
  if (isNew) cardStatus(entry->second.slotName());
}

void Chassis::handlePowerCycleRequest(const Nubo::String& slot) {
  powerCycleRequests_.push_back(slot);
  if (!cyclesPower) return;
  const auto step = [this, slot] { stepPowerCycle(slot); };
  auto& timer = powerCycles_.try_emplace(slot, nullptr, step).first->second;
  // A request that comes while the slot's cycle is under way is recorded but does not restart it.
  // The delay of 0 moves the first step out of the subscriber's call.
  if (timer.timeMin() == Oxel::never) timer.armIn(0);
}

void Chassis::stepPowerCycle(const Nubo::String& slot) {
  // The same step serves both halves, and darkSlots_ tells which is due. At first the slot is not
  // in it, so the power goes off and the timer is armed for powerCycleTime; the second time the
  // erasure finds it, and the power comes back.
  const bool powered = darkSlots_.erase(slot) != 0;
  TRACE(1, "slot {}: power cycle, {}", slot, powered ? "on again" : "off");
  for (auto& [name, board] : boards_) {
    if (board.slotName() == slot) board.poweredIs(powered);
  }
  if (!powered) {
    darkSlots_.insert(slot);
    return powerCycles_.at(slot).armIn(powerCycleTime);
  }
  if (const auto card = cardStatus(slot)) {
    card->lastCardStateChangeTimeIs(Oxel::System::currentTime());
  }
  // The power-off made the boards forget their ports, and this scan wires them again.
  scanSoon();
}

/// Makes the slot's entry when the card status lacks it.
Nubo::Ptr<Hardware::Card::CardStatus> Chassis::cardStatus(const Nubo::String& slot) const {
  const auto cards = database_->getEntity<Hardware::Card::Status>("hardware/card/status");
  return cards ? cards->cardStatusIs(slot) : nullptr;
}

}  // namespace Sim
