/*
 * Builds the state that an agent reads in a simulated chassis, and finds what the agent and the
 * simulation make of it. The AgentRig constructor picks database paths by role and creates the
 * entities there. addSwitch then constructs a RigSwitch, which fills its configurations and PCI
 * links and puts them into the rig's directories. Pins and devices join the same configuration
 * objects through later calls. The lookups go to the directories, the running agent or the chassis
 * at each call, so they follow the current state.
 */
#include "support/AgentRig.h"

#include "agent/SwitchDirSm.h"
#include "platform/framework/Cell.h"
#include "platform/loop/ActivityManager.h"

namespace Testing {
namespace {

using Hardware::Gpio::VarnPinConfig;
using Hardware::Gpio::VarnPinInit;
using namespace Hardware::PcieSwitch;

constexpr std::array<U16, 2> cellIds = {1, 2};
constexpr Fru::GenerationId genId = 7;
constexpr U8 firstDownstreamPort = 8;

// The switch links and the host bridge's status entry both use this name as their key, so they
// must get it from here.
Nubo::String hostBridgeOf(U16 cellId) { return fmt::format("host{}", cellId); }

// The size stays unset here; addDevice sets it for devices, and bridges go without.
Nubo::Ptr<Hardware::PciHamConfig> makeHam(const Nubo::String& name, Inventory::PciAddress address) {
  auto ham = Nubo::make<Hardware::PciHamConfig>(name);
  ham->addressIs(address);
  return ham;
}

}  // namespace

// The class declares name first, so it is initialised before the three configurations that are
// built from it.
RigSwitch::RigSwitch(AgentRig& rig, U16 number, U8 downstreamPorts)
    : name(fmt::format("sw{}", number)),
      config(Nubo::make<PcieSwitchConfig>(name)),
      msConfig(Nubo::make<Hardware::Microsemi::SwitchConfig>(name)),
      dynamicConfig(Nubo::make<PcieSwitchDynamicConfig>(name)),
      rig_(rig) {
  config->genIdIs(genId);
  config->switchFamilyIs(SwitchFamily::microsemi);
  config->slotNameIs(fmt::format("Card{}", number));
  config->upstreamBridgeNameIs("usp");

  addBridge("usp", config->slotName(), {number, 3, 31, 0}, 0);
  // The upstream port is linked to the host bridges of both cells, whereas hangBelow records the
  // links further down for the current cell alone.
  for (const U16 cellId : cellIds) {
    rig.pciConfigDir->pciDeviceConfigIs(hostBridgeOf(cellId))->childBusAdd(pciName("usp"));
    rig.pciConfigDir->pciDeviceConfigIs(pciName("usp"))
        ->upstreamBusIs(hostBridgeOf(cellId), cellId);
  }
  for (U8 device = 0; device < downstreamPorts; ++device) {
    const auto bridge = fmt::format("dsp{}", device);
    addBridge(bridge, fmt::format("Slot{}", device), {number, 4, device, 0},
              firstDownstreamPort + device);
    hangBelow("usp", bridge);
    dynamicConfig->bridgeIs(bridge);
  }
  config->configReadyIs(true);

  // The main configuration enters its directory last and already marked ready, so the other two
  // are in place when it appears.
  rig.dynamicConfigDir->pcieSwitchDynamicConfigIs(dynamicConfig);
  rig.msConfigDir->switchConfigIs(msConfig);
  rig.configDir->pcieSwitchConfigIs(config);
}

void RigSwitch::addBridge(const Nubo::String& bridge, const Nubo::String& slot,
                          Inventory::PciAddress address, U8 physicalPort) {
  const auto entry = config->bridgeIs(bridge);
  entry->pciDeviceNameIs(pciName(bridge));
  entry->slotNameIs(slot);
  entry->hamIs(makeHam(bridge, address));
  // port() takes the first element of this collection to find the simulated port.
  entry->upstreamPortAdd(physicalPort);
}

// Records the link from both ends. addDevice counts the children recorded here to number the next
// function.
void RigSwitch::hangBelow(const Nubo::String& bridge, const Nubo::String& function) {
  rig_.pciConfigDir->pciDeviceConfigIs(pciName(bridge))->childBusAdd(pciName(function));
  rig_.pciConfigDir->pciDeviceConfigIs(pciName(function))
      ->upstreamBusIs(pciName(bridge), Cell::cellId());
}

Nubo::Ptr<VarnPinInit> RigSwitch::addPin(const Nubo::String& pin, U8 pinId, U8 bitCount,
                                         VarnPinInit::Direction direction) {
  auto init = Nubo::make<VarnPinInit>(pin);
  init->pinNameIs(pin);
  init->pinIdIs(pinId);
  init->bitCountIs(bitCount);
  init->genIdIs(genId);
  init->directionIs(direction);
  config->pinInitIs(init);
  return init;
}

Nubo::Ptr<VarnPinInit> RigSwitch::addInputPin(const Nubo::String& pin, U8 pinId, U8 bitCount) {
  return addPin(pin, pinId, bitCount, VarnPinInit::Direction::input);
}

// The pin configuration is keyed by the bare pin name in a directory that all switches of the rig
// share, so output pins on different switches need different names.
Nubo::Ptr<VarnPinInit> RigSwitch::addOutputPin(const Nubo::String& pin, U8 pinId, U8 bitCount) {
  const auto pinConfig = rig_.gpioConfigDir->createEntity<VarnPinConfig>(pin);
  pinConfig->genIdIs(genId);
  pinConfig->readyIs(true);
  return addPin(pin, pinId, bitCount, VarnPinInit::Direction::output);
}

// The bridge must exist already, as its address is read without a check. The bus is derived from
// it so that each downstream port has its own: below dsp2, at bus 4 and device 2, devices sit on
// bus 4 + 1 + 2 = 7.
Nubo::Ptr<NonTransparentDevice> RigSwitch::addDevice(const Nubo::String& device,
                                                     const Nubo::String& bridge,
                                                     Inventory::NonTransparentDeviceType type) {
  const auto above = config->bridge(bridge)->ham()->address();
  // Counted before hangBelow adds the new device, so the first one below an empty bridge is
  // function 0 and the second is function 1.
  const auto siblings = rig_.pciConfigDir->pciDeviceConfig(pciName(bridge))->childBus().size();
  const auto bus = static_cast<U16>(above.bus + 1 + above.device);
  hangBelow(bridge, device);

  auto entry = Nubo::make<NonTransparentDevice>(device);
  entry->pciDeviceNameIs(pciName(device));
  entry->typeIs(type);
  entry->hamIs(makeHam(device, {above.domain, bus, 0, static_cast<U8>(siblings)}));
  entry->ham()->sizeIs(Sim::DeviceRegs::barSize);
  config->nonTransparentDeviceIs(entry);
  return entry;
}

Nubo::Ptr<BridgeDynamicConfig> RigSwitch::portConfig(const Nubo::String& bridge) const {
  return dynamicConfig->bridge(bridge);
}

Nubo::Ptr<PcieSwitchStatus> RigSwitch::status() const {
  return rig_.statusDir->entityPtr<PcieSwitchStatus>(name);
}

Nubo::Ptr<Hardware::Microsemi::SwitchStatus> RigSwitch::msStatus() const {
  return rig_.msStatusDir->switchStatus(name);
}

// Gives null both before there is an agent and while the agent has no switchDirSm.
Nubo::Ptr<Tarnwell::SwitchSm> RigSwitch::sm() const {
  const auto dirSm = rig_.agent() ? rig_.agent()->switchDirSm() : nullptr;
  return dirSm ? dirSm->switchSm(name) : nullptr;
}

Sim::Switch& RigSwitch::chip() const { return rig_.chassis.chip(name); }

// For dsp3 the configured port is 8 + 3 = 11. The bridge must exist.
Sim::Port& RigSwitch::port(const Nubo::String& bridge) const {
  return chip().port(*config->bridge(bridge)->upstreamPort().begin());
}

// A cell agent uses "Tarnwell" and its own cell path throughout; a slice agent uses "Tarnwell-1",
// and splits its paths between "system" and "slice/1".
AgentRig::AgentRig(Role agentRole) : role(agentRole) {
  const bool isCell = role == Role::Cell;
  const auto ulvraName = isCell ? agentName : fmt::format("{}-{}", agentName, sliceId);
  const auto own =
      isCell ? fmt::format("cell/{}", Cell::cellId()) : fmt::format("slice/{}", sliceId);
  const auto generic = isCell ? own : "system";

  create(configDir, "hardware/pcieSwitch/config/" + generic);
  create(statusDir, "hardware/pcieSwitch/status/" + generic);
  create(dynamicConfigDir, "hardware/pcieSwitch/dynamicConfig/" + own);
  create(msConfigDir, "hardware/pcieSwitch/microsemi/config/" + own);
  create(msStatusDir, "hardware/pcieSwitch/microsemi/status/" + own);
  create(pciConfigDir, "hardware/pciDeviceMap/config");
  create(pciStatusDir, Cell::path("hardware/pciDeviceStatusDir", 0));
  create(gpioConfigDir, "hardware/varn/gpio/config");
  create(gpioStatusDir, "hardware/varn/gpio/status");
  create(powerFuse, "power/fuse/config/" + ulvraName);
  create(agentStatus, Cell::path("agent/status/" + ulvraName, 0));
  pciStatusDir->pciDeviceStatusIs(hostBridgeOf(Cell::cellId()))->addressIs({0, 0x80, 2, 1});

  using Redundancy::RedundancyMode;
  redundancy->modeIs(role == Role::StandbySlice ? RedundancyMode::standby : RedundancyMode::active);
  // A cell agent stops here, which leaves the slice members null and the redundancy protocol
  // untouched.
  if (isCell) return;
  redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
  createSlicePaths(ulvraName);
}

void AgentRig::createSlicePaths(const Nubo::String& ulvraName) {
  // Subtracting from 3 swaps cell ids 1 and 2, which gives the other supervisor.
  create(peerPciStatusDir, Cell::path("hardware/pciDeviceStatusDir", 3 - Cell::cellId()));
  create(cardStatus, "hardware/card/status");
  create(stageStatus, Cell::path("stageAgentStatus/switchover/" + ulvraName, 0));
  create(stageProgress, Cell::path("stage/switchover/progress", 0));
  create(ssoSliceStatusDir, "hardware/pcieSwitch/plx/ssoSliceStatus");
  create(anchorDir, Cell::path("hardware/pcieSwitch/config/anchor/microsemi", 0));
  // No member keeps this entity, so a test has to look it up in the database by its path.
  database->createEntity<Stage::AgentConfig>(Cell::path("stageInput/switchover/" + ulvraName, 0));
}

RigSwitch& AgentRig::addSwitch(U8 downstreamPorts) {
  // The count before insertion becomes the number, so the first switch is sw0. A deque does not
  // move its elements when it grows at the end, so references returned earlier stay valid.
  return switches_.emplace_back(*this, static_cast<U16>(switches_.size()), downstreamPorts);
}

void AgentRig::beginLaunch() {
  if (role == Role::Cell) return framework.launch(Tarnwell::cellAgentFactory(agentName));
  framework.launch(Tarnwell::sliceAgentFactory(agentName), sliceId);
}

void AgentRig::launch() {
  beginLaunch();
  Oxel::activityManager().runFor(0);
}

// Finds what addOutputPin created; addInputPin makes no such entry.
Nubo::Ptr<VarnPinConfig> AgentRig::pinConfig(const Nubo::String& pin) const {
  return gpioConfigDir->entityPtr<VarnPinConfig>(pin);
}

Nubo::Ptr<Hardware::Gpio::VarnPinStatus> AgentRig::pinStatus(const Nubo::String& pin) const {
  return gpioStatusDir->entityPtr<Hardware::Gpio::VarnPinStatus>(pin);
}

}  // namespace Testing
