/*
 * Turns a switch's configuration into port bindings, endpoints and pins of a simulated chip, and
 * publishes the PCI functions that the chip makes visible. Wiring rebuilds the list of functions
 * but binds a port only when it is first seen under power. Enumeration then runs from the timer:
 * it brings the chip's agenda up to date, compares the visible functions with those enumerated
 * before, and writes the differences. Configurations must have an upstream bridge with an address
 * before they are wired, which Chassis checks.
 */
#include "sim/Board.h"

#include "platform/framework/Cell.h"
#include "sim/Trace.h"

namespace Sim {
namespace {

using Hardware::BarIndex;
using Hardware::PciDeviceStatusDir;
using Hardware::PcieSwitch::BridgeConfig;

constexpr U64 firstPeerBar = 0x38'0000'0000;
// The same BAR has one address for each supervisor. A device whose peer base is 0x38'0000'0000 is
// published here at 0x48'0000'0000.
constexpr U64 localBarDisplacement = 0x10'0000'0000;

// This supervisor's own directory is reached with 0, the other's with its cell number.
Nubo::String statusPath(U16 cellId) { return Cell::path("hardware/pciDeviceStatusDir", cellId); }
// Turns cell 1 into 2 and 2 into 1.
U16 peerCellId() { return static_cast<U16>(3 - Cell::cellId()); }

/// The top of the chain of devices above `device` in this supervisor.
Nubo::String hostBridgeAbove(Nubo::String device, const Hardware::PciDeviceConfigDir& topology) {
  // A chain without a loop needs no more steps than there are devices. The result is empty if a
  // device on the way has no configuration, or if none of its upstream buses belongs to this cell.
  for (auto steps = topology.pciDeviceConfig().size(); steps > 0; --steps) {  // It may loop.
    const auto config = topology.pciDeviceConfig(device);
    if (!config) break;
    if (config->upstreamBus().empty()) return device;
    for (const auto& [above, cellId] : config->upstreamBus()) {
      if (cellId == Cell::cellId()) device = above;
    }
  }
  return {};
}

Nubo::Ptr<Hardware::PciDeviceStatus> makeStatus(const Nubo::String& name,
                                                Inventory::PciAddress address) {
  auto status = Nubo::make<Hardware::PciDeviceStatus>(name);
  status->addressIs(address);
  return status;
}

void addBar(Hardware::PciDeviceStatus& status, U8 index, U64 base) {
  const auto bar = status.barIs(BarIndex(index));
  bar->baseIs(base);
  bar->sizeIs(DeviceRegs::barSize);
}

}  // namespace

std::optional<Inventory::PciAddress> Description::upstreamAddress() const {
  const auto bridge = config->bridge(config->upstreamBridgeName());
  if (!bridge || !bridge->ham()) return std::nullopt;
  return bridge->ham()->address();
}

Board::Board(Layout layout, Nubo::Ptr<Ulvra::EntityManager> database, Withheld withheld)
    : chip_(std::move(layout)), database_(std::move(database)), withheld_(std::move(withheld)) {
  // The callback and the timer hold `this`, so a board must stay where it was constructed. Chassis
  // builds it in place in a map.
  chip_.agenda().onChange = [this] { enumerateSoon(); };
  database_->createEntity<PciDeviceStatusDir>(statusPath(0));
}

void Board::wire(const Description& description) {
  const auto& config = *description.config;
  const auto upstream = config.bridge(config.upstreamBridgeName());
  slotName_ = config.slotName();
  functions_.clear();
  for (const auto& [name, bridge] : config.bridge()) {
    if (bridge != upstream) wireBridge(description, *bridge);
  }
  // Wired after the others because enumerateHostBridge and publish take the last function for the
  // upstream bridge.
  wireBridge(description, *upstream);
  wirePins(description);

  if (description.topology) {
    auto hostBridge = hostBridgeAbove(upstream->pciDeviceName(), *description.topology);
    // The flag allows one status to be made for a changed host bridge. If that status is deleted
    // later, it is not made again.
    if (hostBridge != hostBridge_) hostBridgeIsNew_ = true;
    hostBridge_ = std::move(hostBridge);
  }
  enumerateSoon();
}

void Board::wireBridge(const Description& description, const BridgeConfig& bridge) {
  if (!bridge.ham()) return;
  const auto address = bridge.ham()->address();
  // Listed before the port is looked at, so a bridge without a usable port is still enumerated.
  functions_.push_back({bridge.pciDeviceName(), address});
  if (bridge.upstreamPort().empty()) return;
  const U8 portId = *bridge.upstreamPort().begin();
  if (portId >= Switch::portCount || address.device >= Switch::downstreamBridges) return;

  Port& port = chip_.port(portId);
  port.label = bridge.name();
  // The order of the tests matters: without power the port is not recorded, so a later wiring can
  // still bind it. Once recorded, it is left as the agent has set it until the power goes.
  const bool isNew = chip_.powered && wiredPorts_.insert(portId).second && !port.isBound();
  if (bridge.name() == description.config->upstreamBridgeName()) {
    if (isNew) port.bindingIs(Binding{chip_.partition(), 0});
    return;
  }

  // Logical port 0 is the upstream one, so device 0 gets 1. The endpoints' bus is counted from the
  // same number: below a bridge at bus 4, device 2, the logical port is 3 and the bus is 7.
  const auto logicalPort = static_cast<U8>(address.device + 1);
  const bool goesToPeer = isNew && description.peerOwnsPorts;
  if (goesToPeer) {
    port.bindingIs(Binding{chip_.peerPartition(), logicalPort});
    showToPeer(functions_.back());
  }

  const auto& topology = description.topology;
  const auto config = topology ? topology->pciDeviceConfig(bridge.pciDeviceName()) : nullptr;
  if (!config) return;
  Inventory::PciAddress below{address.domain, static_cast<U16>(address.bus + logicalPort), 0, 0};
  for (const auto& child : config->childBus()) {
    wireEndpoint(description, {child, below, portId});
    // Also done for a port that was bound to the peer earlier, so that endpoints added to the
    // configuration since then reach the peer; showToPeer passes over those it has handled.
    if (port.isBoundTo(chip_.peerPartition())) showToPeer(functions_.back());
    ++below.function;
  }
}

void Board::wireEndpoint(const Description& description, Function endpoint) {
  for (const auto& [name, config] : description.config->nonTransparentDevice()) {
    if (config->pciDeviceName() != endpoint.name) continue;
    // A configured address takes the place of the one derived from the bridge.
    if (config->ham()) endpoint.address = config->ham()->address();

    // Bases are handed out by the number of devices so far: the third device starts two BAR sizes
    // after the first base.
    const U64 freeBase = firstPeerBar + chip_.devices().size() * DeviceRegs::barSize;
    const Device fresh{.name = endpoint.name, .peerBase = freeBase};
    // A known device keeps its peer base, and only the port, BAR index and address are refreshed
    // below.
    Device& device = chip_.devices().try_emplace(endpoint.name, fresh).first->second;
    device.port = *endpoint.port;
    device.barIndex = config->barIndex();
    device.localAddress = endpoint.address;
  }
  functions_.push_back(std::move(endpoint));
}

void Board::wirePins(const Description& description) {
  using Init = Hardware::Gpio::VarnPinInit;
  // With no pin map, or an empty one, the line number serves as the pin's number. With a map, a
  // line that it lacks is skipped.
  const bool mapped = description.gpio && !description.gpio->pinMap().empty();
  for (const auto& [name, init] : description.config->pinInit()) {
    if (init->direction() != Init::Direction::input &&
        init->direction() != Init::Direction::output) {
      continue;
    }
    const auto direction = init->direction() == Init::Direction::output ? Pin::Direction::Output
                                                                        : Pin::Direction::Input;
    for (U8 bit = 0; bit < init->bitCount(); ++bit) {
      const auto line = static_cast<U8>(init->pinId() + bit);
      if (mapped && !description.gpio->pinMapHas(line)) continue;
      const U16 id = mapped ? description.gpio->pinMap(line) : line;
      const auto [wired, isNew] = wiredPins_.try_emplace(id, direction);
      // The direction is written for a new pin or when the configuration changes it, so a rescan
      // does not undo what was set on the chip.
      if (std::exchange(wired->second, direction) != direction || isNew) {
        chip_.pin(id).direction = direction;
      }
      chip_.pin(id).label = name;
    }
  }
}

void Board::showToPeer(const Function& function) {
  const auto statusDir = database_->createEntity<PciDeviceStatusDir>(statusPath(peerCellId()));
  // The name is recorded only when the directory is there, so a failed attempt can be repeated.
  if (!statusDir || !shownToPeer_.insert(function.name).second) return;
  const auto given = statusDir->pciDeviceStatus(function.name);
  const auto status = given ? given : makeStatus(function.name, function.address);

  const auto found = chip_.devices().find(function.name);
  if (found != chip_.devices().end() && BarIndex::accepts(found->second.barIndex)) {
    Device& device = found->second;
    if (!given) addBar(*status, device.barIndex, device.peerBase);
    // If the peer's status already has this BAR, its base is adopted, and the local address
    // published later follows from it.
    if (const auto bar = status->bar(BarIndex(device.barIndex))) device.peerBase = bar->base();
    device.dmaRunning = true;
  }
  statusDir->pciDeviceStatusIs(status);
}

void Board::poweredIs(bool powered) {
  chip_.powered = powered;
  if (powered) return;
  chip_.reset();
  // Forgetting the ports lets the next wiring bind them afresh. Turning the power on binds nothing
  // by itself.
  wiredPorts_.clear();
  shownToPeer_.clear();
}

void Board::withdraw() {
  // Without power no function is visible, so the enumeration removes all that were enumerated. It
  // is called directly because the board may be destroyed before a timer could fire.
  poweredIs(false);
  enumerate();
}

bool Board::isVisible(const Function& function) {
  if (!chip_.powered || function.name.empty() || withheld_(function.name)) return false;
  if (!function.port) return true;
  const Port& port = chip_.port(*function.port);
  return port.isBoundTo(chip_.partition()) && port.linkUp();
}

// Only changes are written, so that whoever edits the status by hand is not overruled.
void Board::enumerate() {
  chip_.agenda().catchUp();
  // Actions run by catchUp may have set this timer to 0 through onChange. This run already sees
  // their effect, so the timer is set afterwards to the next planned action.
  timer_.timeMinIs(chip_.agenda().nextTime());
  const auto statusDir = database_->getEntity<PciDeviceStatusDir>(statusPath(0));
  if (!statusDir) return;
  enumerateHostBridge(*statusDir);

  // Starts with all that were enumerated and loses those still visible. With a and b enumerated
  // and b and c visible, b is left alone, c is published and a is removed.
  auto gone = enumerated_;
  for (const auto& function : functions_) {
    if (!isVisible(function)) continue;
    gone.erase(function.name);
    if (enumerated_.insert(function.name).second) publish(*statusDir, function);
  }
  for (const auto& name : gone) {
    enumerated_.erase(name);
    statusDir->pciDeviceStatusDel(name);
  }
}

void Board::enumerateHostBridge(PciDeviceStatusDir& statusDir) {
  // Returning here leaves hostBridgeIsNew_ set, so a withheld host bridge still gets its status
  // once it is released.
  if (hostBridge_.empty() || withheld_(hostBridge_)) return;
  const bool isUpstreamBridge = hostBridge_ == functions_.back().name;
  auto address = isUpstreamBridge ? chip_.upstreamBridge() : Inventory::PciAddress{0, 0, 1, 0};
  if (const auto status = statusDir.pciDeviceStatus(hostBridge_)) {
    address = status->address();
  } else if (hostBridgeIsNew_ && !isUpstreamBridge) {
    statusDir.pciDeviceStatusIs(makeStatus(hostBridge_, address));
  }
  hostBridgeIsNew_ = false;
  // Packs the address as a PCI requester ID: bus 2, device 3, function 1 gives 0x219.
  chip_.ntb().hostId = static_cast<U16>(address.bus << 8 | address.device << 3 | address.function);
}

void Board::publish(PciDeviceStatusDir& statusDir, const Function& function) {
  // Compares addresses, so `function` must be the element of functions_ itself and not a copy.
  if (function.port || &function == &functions_.back()) {
    TRACE(1, "{}: enumerated at {}", function.port ? function.name : chip_.name(),
          function.address);
  }
  if (statusDir.pciDeviceStatusHas(function.name)) return;
  const auto status = makeStatus(function.name, function.address);
  const auto device = chip_.devices().find(function.name);
  if (device != chip_.devices().end() && BarIndex::accepts(device->second.barIndex)) {
    addBar(*status, device->second.barIndex, device->second.peerBase + localBarDisplacement);
  }
  statusDir.pciDeviceStatusIs(status);
}

}  // namespace Sim
