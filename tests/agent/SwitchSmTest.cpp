/*
 * Follows the life of a switch machine and its bridge machines: what brings them into being, what
 * replaces them and what ends them. A switch machine needs both configurations of its switch, its
 * driver needs the PCI device status of the upstream bridge, and each bridge machine also needs
 * the status of its own device. Tests stage these events with withhold(), which makes a device
 * vanish or return, and enumerateAnew(), which swaps its status entity. Most then check by
 * identity whether an object was kept or made anew. The enumeration test builds its own rigs
 * because it runs once per role.
 */
#include "agent/SliceAgent.h"
#include "agent/SwitchDirSm.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Tarnwell {
namespace {

using namespace Hardware::PcieSwitch;
using testing::ElementsAre;
using testing::IsEmpty;
using Testing::Role;

struct SwitchSmTest : Testing::SandboxTest {
  // The switch machine must exist when this is called. The names come in the order of the
  // snapshot, which the tests compare exactly.
  std::vector<Nubo::String> bridges() const {
    std::vector<Nubo::String> names;
    for (const auto& sm : sw.sm()->bridgeSm().snapshot()) names.push_back(sm->name());
    return names;
  }
  bool terminating() const { return Nubo::as<SliceAgent>(rig.agent())->terminating(); }

  /// Another entity takes the place of the bridge's PCI device status.
  void enumerateAnew(const Nubo::String& bridge) const {
    const auto status = Nubo::make<Hardware::PciDeviceStatus>(sw.pciName(bridge));
    // The address is set before the entity is published, because drivers are made as soon as it
    // appears.
    status->addressIs(sw.config->bridge(bridge)->ham()->address());
    rig.pciStatusDir->pciDeviceStatusIs(status);
  }
  void withhold(const Nubo::String& bridge, bool withheld) {
    rig.chassis.withheldIs(sw.pciName(bridge), withheld);
    // Lets the chassis's change reach the agent without any time passing.
    loop.runFor(0);
  }

  Testing::AgentRig rig{Role::ActiveSlice};
  Testing::RigSwitch& sw = rig.addSwitch(2);
};

TEST_F(SwitchSmTest, ASwitchIsInServiceWhileItsUpstreamBridgeIsEnumerated) {
  withhold("usp", true);
  rig.launch();
  const auto status = sw.status();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->genId(), sw.config->genId());
  EXPECT_TRUE(status->statusReady() && status->ntModeConfigured());
  // Two downstream ports and the upstream bridge. The status lists all of them although no bridge
  // machine exists yet.
  EXPECT_EQ(status->bridge().size(), 3U);
  EXPECT_FALSE(status->inService());
  EXPECT_THAT(bridges(), IsEmpty());

  // Stays within the 60 seconds after which a missing driver is reported.
  loop.runFor(30);
  withhold("usp", false);
  loop.runFor(1);
  EXPECT_TRUE(status->inService());
  EXPECT_THAT(bridges(), ElementsAre("dsp0", "dsp1", "usp"));
  EXPECT_TRUE(sw.port("dsp1").linkUp());

  withhold("usp", true);
  EXPECT_FALSE(status->inService());
  EXPECT_FALSE(sw.sm()->switchDriver());
  EXPECT_THAT(bridges(), IsEmpty());
  // Well beyond those 60 seconds: losing the upstream bridge later must not start a new count.
  loop.runFor(100);
  EXPECT_THAT(logs, IsEmpty()) << "the first driver ends the watch for good";
}

TEST_F(SwitchSmTest, ABridgeMachineFollowsItsOwnPciDevice) {
  withhold("dsp0", true);
  rig.launch();
  EXPECT_THAT(bridges(), ElementsAre("dsp1", "usp"));
  // Kept until the end of the test to show that nothing done to dsp0 makes a new machine for its
  // neighbour.
  const auto other = sw.sm()->bridgeSm("dsp1");

  withhold("dsp0", false);
  const auto first = sw.sm()->bridgeSm("dsp0");
  ASSERT_TRUE(first);
  // The name and address stay the same and only the entity differs, yet that is enough for a new
  // machine.
  enumerateAnew("dsp0");
  EXPECT_THAT(sw.sm()->bridgeSm("dsp0"), testing::AllOf(testing::IsTrue(), testing::Ne(first)));
  withhold("dsp0", true);
  EXPECT_THAT(bridges(), ElementsAre("dsp1", "usp"));

  sw.config->bridge("dsp0")->pciDeviceNameIs("renamed");
  rig.pciStatusDir->pciDeviceStatusIs("renamed");
  EXPECT_THAT(bridges(), ElementsAre("dsp0", "dsp1", "usp"));

  // Here the configuration entity itself is replaced, and it names yet another device. The machine
  // must hold the new entity, not merely follow the new name.
  const auto replacement = Nubo::make<BridgeConfig>("dsp0");
  replacement->pciDeviceNameIs("replaced");
  sw.config->bridgeIs(replacement);
  rig.pciStatusDir->pciDeviceStatusIs("replaced");
  EXPECT_EQ(sw.sm()->bridgeSm("dsp0")->hwBrConfig(), replacement);
  EXPECT_EQ(sw.sm()->bridgeSm("dsp1"), other);
}

TEST_F(SwitchSmTest, ANewUpstreamStatusReplacesTheDriverAndEveryBridgeMachine) {
  rig.launch();  // The ports are in the middle of being bound.
  const auto oldBridge = sw.sm()->bridgeSm("dsp0");
  enumerateAnew("usp");
  EXPECT_EQ(sw.sm()->switchDriver()->pciBrStatus(),
            rig.pciStatusDir->pciDeviceStatus(sw.pciName("usp")));
  EXPECT_THAT(bridges(), ElementsAre("dsp0", "dsp1", "usp"));
  // The test still holds the old machine, so it is not enough that the switch has dropped it. It
  // must also have stopped listening.
  EXPECT_FALSE(oldBridge->hasNotificationActive());
  loop.runFor(10);
  EXPECT_TRUE(sw.status()->inService());
  EXPECT_TRUE(sw.port("dsp0").linkUp());
}

TEST_F(SwitchSmTest, ADriverThatCannotBeMadeIsTriedAgainOnlyForANewUpstreamStatus) {
  constexpr U32 localPartition = 0x1008;
  const auto partition = sw.chip().peek<U8>(localPartition);
  // Partition numbers end at 47, so 48 fails the range check of PartId and the driver cannot be
  // made. The original value is kept to undo this later.
  sw.chip().poke<U8>(localPartition, 48);
  rig.launch();
  EXPECT_EQ(tracesWith("sw0 cannot make the switch driver: Microsemi::PartId::value <"), 1U);

  sw.chip().poke<U8>(localPartition, partition);
  // The register is right again, but a new status for a downstream bridge does not prompt another
  // attempt, so the failure is reported after a minute.
  enumerateAnew("dsp0");
  loop.runFor(60);
  EXPECT_FALSE(sw.status()->inService());
  EXPECT_EQ(logsWith("ENUMERATION_FAILURE"), 1U);

  enumerateAnew("usp");
  EXPECT_TRUE(sw.status()->inService());

  const auto driver = sw.sm()->switchDriver();
  // The new status calls for a new driver, whose making fails. The count of 2 includes the failure
  // at launch, and the working driver keeps its bridge machines.
  sw.chip().poke<U8>(localPartition, 48);
  enumerateAnew("usp");
  EXPECT_EQ(tracesWith("cannot make the switch driver"), 2U);
  EXPECT_EQ(sw.sm()->switchDriver(), driver) << "one whose successor fails stays at work";
  EXPECT_THAT(bridges(), ElementsAre("dsp0", "dsp1", "usp"));
}

TEST_F(SwitchSmTest, ABridgeWhoseDriverCannotBeMadeIsLeftOut) {
  // A PCI device number has five bits and ends at 31, so 32 is refused and bridge dsp0 alone goes
  // without a machine.
  sw.config->bridge("dsp0")->ham()->addressIs({0, 4, 32, 0});
  rig.launch();
  loop.runFor(1);
  EXPECT_EQ(tracesWith("sw0 cannot make the driver of bridge dsp0: U5::value"), 1U);
  EXPECT_THAT(bridges(), ElementsAre("dsp1", "usp"));
  EXPECT_TRUE(sw.port("dsp1").linkUp());
  sw.portConfig("dsp0")->disableDownstreamPortIs(true);  // Nothing of the machine is left to hear.
}

TEST_F(SwitchSmTest, OnlyAStatusOfTheSameGenerationIsKept) {
  const auto earlier = rig.statusDir->createEntity<PcieSwitchStatus>("sw0");
  earlier->genIdIs(sw.config->genId());
  // The flag serves as a mark: it survives if the status is kept and is missing from a fresh one.
  earlier->inResetIs(true);
  rig.launch();
  EXPECT_EQ(sw.status(), earlier);
  EXPECT_TRUE(earlier->inService() && earlier->inReset());

  sw.config->configReadyIs(false);
  EXPECT_FALSE(earlier->inService());
  // Another generation makes the old status useless, so a new one takes its place and the bridge
  // machines must refer to that.
  sw.config->genIdIs(99);
  sw.config->configReadyIs(true);
  EXPECT_NE(sw.status(), earlier);
  EXPECT_EQ(sw.status()->genId(), 99U);
  EXPECT_TRUE(sw.status()->inService() && !sw.status()->inReset());
  EXPECT_EQ(sw.sm()->bridgeSm("dsp0")->hwBrStatus(), sw.status()->bridge("dsp0"));
}

TEST_F(SwitchSmTest, AnEntryOfAnotherTypeMakesWayForTheStatus) {
  // A plain directory occupies the name under which the status has to be created.
  rig.statusDir->createEntity<Oxel::Dir>("sw0");
  rig.launch();
  ASSERT_TRUE(sw.status());
  EXPECT_TRUE(sw.status()->inService());
}

TEST_F(SwitchSmTest, ASwitchOfAnotherFamilyIsDroppedWithoutCleanup) {
  auto& late = rig.addSwitch();
  sw.config->switchFamilyIs(SwitchFamily::plx);
  late.config->switchFamilyIs(SwitchFamily{3});
  // The family of this switch does not count until its configuration is ready, so its machine
  // exists at first and is dropped later. The other switch is refused at launch.
  late.config->configReadyIs(false);
  rig.launch();
  EXPECT_FALSE(sw.sm());
  EXPECT_TRUE(late.sm());

  late.config->configReadyIs(true);
  EXPECT_FALSE(late.sm());
  // Long enough for an enumeration failure to be reported. Neither that nor a cleanup may follow,
  // even though the last machine is gone.
  loop.runFor(100);
  EXPECT_FALSE(terminating());
  EXPECT_THAT(rig.statusDir->entries(), IsEmpty());
  EXPECT_THAT(rig.msStatusDir->switchStatus(), IsEmpty());
  EXPECT_THAT(logs, IsEmpty());
}

TEST_F(SwitchSmTest, AMachineNeedsBothConfigurationsAndTheLastToGoStartsCleanup) {
  auto& other = rig.addSwitch();
  // Each switch lacks a different one of its two configurations, so neither may get a machine.
  rig.configDir->pcieSwitchConfigDel("sw0");
  rig.msConfigDir->switchConfigDel("sw1");
  rig.launch();
  EXPECT_FALSE(sw.sm() || other.sm());

  rig.configDir->pcieSwitchConfigIs(sw.config);
  rig.msConfigDir->switchConfigIs(other.msConfig);
  EXPECT_TRUE(sw.sm() && other.sm());

  // The two machines end through different configurations. The first leaves another at work, and
  // the second is the last and starts cleanup.
  rig.configDir->pcieSwitchConfigDel("sw0");
  EXPECT_FALSE(sw.sm() || terminating());
  rig.msConfigDir->switchConfigDel("sw1");
  EXPECT_TRUE(terminating());
}

TEST_F(SwitchSmTest, AConfigurationThatIsReplacedGetsANewMachineWithoutCleanup) {
  rig.launch();
  const auto msConfig = Nubo::make<Hardware::Microsemi::SwitchConfig>("sw0");
  // This is the only switch, so for a moment no machine is left. That must not be taken for the
  // loss of the last one.
  rig.msConfigDir->switchConfigIs(msConfig);
  ASSERT_TRUE(sw.sm());
  EXPECT_EQ(sw.sm()->msSwConfig(), msConfig);
  loop.runFor(10);
  EXPECT_TRUE(sw.port("dsp0").linkUp());

  const auto config = Nubo::make<PcieSwitchConfig>("sw0");
  rig.configDir->pcieSwitchConfigIs(config);
  ASSERT_TRUE(sw.sm());
  EXPECT_EQ(sw.sm()->hwSwConfig(), config);
  EXPECT_FALSE(terminating());
}

TEST_F(SwitchSmTest, OnlyTheExactMarkMeansThatASwitchoverIsPending) {
  constexpr U32 scratchPad = 0x3FC0;
  rig.launch();
  const auto driver = sw.sm()->switchDriver();
  driver->switchoverPendingIs(true);
  EXPECT_EQ(sw.chip().peek<U32>(scratchPad), 0xBAD1FACE);
  EXPECT_TRUE(driver->switchoverPending());
  driver->switchoverPendingIs(false);
  EXPECT_EQ(sw.chip().peek<U32>(scratchPad), 0U);

  // Zero, the mark with its lowest bit changed, the mark with its highest bit changed, and all
  // ones, which is what a PCI read yields when no device answers.
  for (const U32 value : {0U, 0xBAD1FACFU, 0x3AD1FACEU, 0xFFFFFFFFU}) {
    sw.chip().poke<U32>(scratchPad, value);
    EXPECT_FALSE(driver->switchoverPending()) << value;
  }
}

TEST_F(SwitchSmTest, APowerCycleIsPendingUntilTheCardsStateChanges) {
  // Keeps the chassis from carrying out the request, so the time of the card's last change is the
  // test's to set.
  rig.chassis.cyclesPower = false;
  rig.launch();
  const auto agent = Nubo::as<SliceAgent>(rig.agent());
  const auto driver = sw.sm()->switchDriver();
  const auto card = rig.cardStatus->cardStatusIs("Card0");
  EXPECT_FALSE(driver->powerCyclePending()) << "no request";

  rig.powerFuse->powerCycleRequestedIs("Card0", 100);
  // The request was made at 100. A change at 150 or at exactly 100 settles it, while one at 50
  // came before it and leaves it pending.
  for (const auto& [changeTime, pending] : {std::pair{150, false}, {100, false}, {50, true}}) {
    card->lastCardStateChangeTimeIs(changeTime);
    EXPECT_EQ(driver->powerCyclePending(), pending) << changeTime;
  }

  // The last change time, 50, would still mean pending, so each false below comes from the source
  // that was taken away.
  agent->powerFuseIs(nullptr);
  EXPECT_FALSE(driver->powerCyclePending());
  agent->powerFuseIs(rig.powerFuse);
  rig.cardStatus->cardStatusDel("Card0");
  EXPECT_FALSE(driver->powerCyclePending());
  agent->cardStatusIs(nullptr);
  EXPECT_FALSE(driver->powerCyclePending());
}

using EnumerationTest = Testing::SandboxTest;

TEST_F(EnumerationTest, ASwitchWithoutADriverIsReportedOnceAfterAMinute) {
  // The message names the side that is missing a switch: a cell agent reports for the supervisor,
  // an active slice agent for a card.
  for (const auto& [role, owner] :
       {std::pair{Role::Cell, "SUPERVISOR"}, {Role::ActiveSlice, "CARD"}}) {
    Testing::AgentRig rig(role);
    auto& sw = rig.addSwitch();
    // A configuration that is not ready holds back the status and the driver without any fault in
    // the simulated chip.
    sw.config->configReadyIs(false);
    rig.launch();
    logs.clear();
    // 59.9 seconds pass in silence, and the next 0.2 take the total to 60.1 and bring the report.
    loop.runFor(59.9);
    EXPECT_THAT(logs, IsEmpty());
    loop.runFor(0.2);
    EXPECT_THAT(logs, ElementsAre(fmt::format("HARDWARE_{}_PCIE_SWITCH_ENUMERATION_FAILURE: PCIe "
                                              "switch sw0 on Card0 failed to enumerate "
                                              "after 60 seconds",
                                              owner)));
    EXPECT_FALSE(sw.status());

    // The report is not repeated, and the switch can still come into service afterwards.
    loop.runFor(200);
    sw.config->configReadyIs(true);
    EXPECT_TRUE(sw.status()->inService());
    EXPECT_EQ(logs.size(), 1U);
  }
}

}  // namespace
}  // namespace Tarnwell
