/*
 * Checks a simulated chassis by the PCI devices that each cell lists while ports are rebound,
 * links drop and a card loses power. The fixture writes the topology and the switch into the
 * entity database, and the chassis picks them up from there. enumerated() gives it a moment and
 * then reads the result from the status directory of one cell.
 */
#include "sim/Chassis.h"
#include "support/Sandbox.h"

namespace Sim {
namespace {

using namespace Hardware;
using testing::ElementsAre;

/// A standby slice with one switch, and the device "nic" on its port 12.
class ChassisTest : public Testing::SandboxTest {
 protected:
  // The chassis is a member and exists before this body runs, so it has to react to entries that
  // arrive later.
  ChassisTest() {
    framework.redundancyStatus()->protocolIs(Redundancy::RedundancyProtocol::sso);
    framework.redundancyStatus()->modeIs(Redundancy::RedundancyMode::standby);
    const auto topology = database.createEntity<PciDeviceConfigDir>("hardware/pciDeviceMap/config");
    topology->pciDeviceConfigIs("host");
    topology->pciDeviceConfigIs("up")->upstreamBusIs("host", 1);
    topology->pciDeviceConfigIs("down")->childBusAdd("nic");
    configure();
  }

  // Builds a new entry on each call, so that a test can replace the configuration of a running
  // switch.
  void configure() {
    const auto config = Nubo::make<PcieSwitch::PcieSwitchConfig>("sw");
    config->slotNameIs("Linecard3");
    config->upstreamBridgeNameIs("up");
    addBridge(*config, "up", {0, 3, 0, 0}, 0);
    addBridge(*config, "down", {0, 4, 3, 0}, 12);
    config->nonTransparentDeviceIs("nic")->pciDeviceNameIs("nic");
    database.createEntity<PcieSwitch::PcieSwitchConfigDir>("hardware/pcieSwitch/config/system")
        ->pcieSwitchConfigIs(config);
  }

  static void addBridge(PcieSwitch::PcieSwitchConfig& config, const char* name,
                        Inventory::PciAddress address, U8 port) {
    const auto bridge = config.bridgeIs(name);
    bridge->pciDeviceNameIs(name);
    bridge->upstreamPortAdd(port);
    bridge->hamIs(Nubo::make<PciHamConfig>(name));
    bridge->ham()->addressIs(address);
  }

  /// The PCI devices of a cell, once the chassis has had a moment.
  std::vector<Nubo::String> enumerated(int cell) {
    loop.runFor(0.1);
    const auto path = fmt::format("cell/{}/hardware/pciDeviceStatusDir", cell);
    std::vector<Nubo::String> names;
    for (const auto& entry : database.getEntity<PciDeviceStatusDir>(path)->pciDeviceStatus()) {
      names.push_back(entry.first);
    }
    return names;
  }

  AgentBase::Framework framework;
  Ulvra::EntityManager& database = *framework.entityManager();
  Chassis chassis{framework};
};

TEST_F(ChassisTest, EndpointsAppearWhereTheirPortIs) {
  EXPECT_THAT(enumerated(1), ElementsAre("down", "host", "up"));
  EXPECT_THAT(enumerated(2), ElementsAre("down", "nic"));
  Port& port = chassis.chip("sw").port(12);
  EXPECT_EQ(port.binding(), (Binding{2, 4}));

  // The first number is the cell. With 2 the device is listed in cell 2, with 1 it joins the
  // others in cell 1.
  port.bindingIs(Binding{1, 4});
  EXPECT_THAT(enumerated(1), ElementsAre("down", "host", "nic", "up"));
  // Writing the configuration again must not move the port back to cell 2.
  configure();
  EXPECT_THAT(enumerated(1), ElementsAre("down", "host", "nic", "up"));
  // Without a link the device goes, but its bridge "down" stays.
  port.forcedLinkIs(false);
  EXPECT_THAT(enumerated(1), ElementsAre("down", "host", "up"));
}

TEST_F(ChassisTest, APowerCycleResetsTheSwitchAndIsRecorded) {
  const auto cards = database.createEntity<Card::Status>("hardware/card/status");
  const auto fuse = database.createEntity<Power::SoftwareFuse>("power/fuse/config/agent");
  Switch& chip = chassis.chip("sw");
  // A mark that survives only as long as the switch is not reset.
  chip.poke<U32>(Gas::scratchPad(0), 0xBAD1FACE);
  loop.runFor(1);

  fuse->powerCycleRequestedIs("Linecard3", Oxel::System::currentTime());
  // Both bridges are on the card, so only the host is left while the power is off.
  EXPECT_THAT(enumerated(1), ElementsAre("host"));
  loop.runFor(Chassis::powerCycleTime);
  EXPECT_THAT(enumerated(1), ElementsAre("down", "host", "up"));
  EXPECT_EQ(chip.peek<U32>(Gas::scratchPad(0)), 0U);
  EXPECT_GT(cards->cardStatus("Linecard3")->lastCardStateChangeTime(),
            fuse->powerCycleRequested("Linecard3"));
  EXPECT_THAT(chassis.powerCycleRequests(), ElementsAre("Linecard3"));
}

}  // namespace
}  // namespace Sim
