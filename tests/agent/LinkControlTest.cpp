// The bridge machine's decision, and the dynamic configuration that feeds it.
#include "platform/trace/Trace.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Tarnwell {
namespace {

using namespace Hardware::PcieSwitch;
using testing::ElementsAre;
using testing::IsEmpty;
using Testing::Role;
using enum BridgeDriver::LinkControl;

// Runs an agent against a simulated switch and checks what it decides for the link of downstream
// bridge dsp1 as configuration, status flags and reset change. The outcome is seen in two ways:
// told() drains the captured traces and gives the sequence of decisions, while linkControl() asks
// the bridge driver for its present one. The switch exists before rig.launch(), so a test can
// arrange the starting state first and change entities afterwards. The role is a template
// parameter because a cell agent and an active slice agent treat a bridge without dynamic
// configuration differently.
template <Role AgentRole>
struct LinkTest : Testing::SandboxTest {
  // told() works from the captured traces alone, so the trace level is set before a test launches
  // the rig.
  LinkTest() { Oxel::traceLevelsIs("Tarnwell/07"); }

  Nubo::Ptr<BridgeStatus> status() const { return sw.status()->bridge("dsp1"); }
  BridgeDriver::LinkControl linkControl() const {
    return sw.sm()->bridgeSm("dsp1")->bridgeDriver()->linkControl();
  }

  /// What the bridge's driver has been told since the last call.
  std::vector<Nubo::String> told() {
    // The prefix stops inside the enumerator's name, so a trace that ends in "linkControlDisable"
    // yields just "Disable". Traces of dsp0 do not match.
    constexpr std::string_view prefix = "dsp1 (Slot1) linkControl linkControl";
    std::vector<Nubo::String> controls;
    // The exchange empties the whole buffer, so the next call starts afresh. Traces that do not
    // match are dropped as well and cannot be searched for later.
    for (const auto& trace : std::exchange(traces, {})) {
      if (trace.starts_with(prefix)) controls.push_back(trace.substr(prefix.size()));
    }
    return controls;
  }

  /// Another dynamic configuration of the switch, in which the bridge is disabled.
  static Nubo::Ptr<PcieSwitchDynamicConfig> disablingConfig() {
    // It bears the name of the rig's switch, so putting it into the directory replaces that
    // switch's configuration.
    auto config = Nubo::make<PcieSwitchDynamicConfig>("sw0");
    config->bridgeIs("dsp1")->disableDownstreamPortIs(true);
    return config;
  }

  Testing::AgentRig rig{AgentRole};
  Testing::RigSwitch& sw = rig.addSwitch(2);
};
using CellLinkTest = LinkTest<Role::Cell>;
using SliceLinkTest = LinkTest<Role::ActiveSlice>;

TEST_F(SliceLinkTest, TheDynamicSettingReachesTheStatusAndThePort) {
  rig.launch();
  loop.runFor(1);
  EXPECT_THAT(told(), ElementsAre("Enable"));

  sw.portConfig("dsp1")->disableDownstreamPortIs(true);
  loop.runFor(10);
  // The whole sequence is compared: the driver passes through one Enable before it settles on
  // Disable, and the link state below reflects the last entry.
  EXPECT_THAT(told(), ElementsAre("Disable", "Enable", "Disable"));
  EXPECT_TRUE(status()->disableDownstreamPort() && status()->requestToDisableDownstreamPort());
  EXPECT_FALSE(sw.port("dsp1").linkUp());
  EXPECT_TRUE(sw.port("dsp0").linkUp());

  sw.portConfig("dsp1")->disableDownstreamPortIs(false);
  loop.runFor(10);
  EXPECT_THAT(told(), ElementsAre("Enable"));
  EXPECT_FALSE(status()->disableDownstreamPort() || status()->requestToDisableDownstreamPort());
  EXPECT_TRUE(sw.port("dsp1").linkUp());
}

TEST_F(SliceLinkTest, APortThatIsDisabledFromTheStartIsNeverEnabled) {
  sw.portConfig("dsp1")->disableDownstreamPortIs(true);
  rig.launch();
  // No loop run comes between launch and check, and the exact list rules out even a brief Enable
  // before the Disable.
  EXPECT_THAT(told(), ElementsAre("Disable"));

  // Nor for a new generation of the card, whose status starts out blank.
  sw.config->configReadyIs(false);
  // The generation changes while the configuration is marked not ready, so the agent takes up the
  // new one when readiness returns.
  sw.config->genIdIs(99);
  sw.config->configReadyIs(true);
  EXPECT_THAT(told(), ElementsAre("Disable"));
}

TEST_F(SliceLinkTest, ABridgeThatJoinsAReadyStatusGetsItsSetting) {
  const auto bridge = sw.config->bridge("dsp1");
  sw.config->bridgeDel("dsp1");
  sw.portConfig("dsp1")->disableDownstreamPortIs(true);
  rig.launch();

  // The generation stays the same, so the status made at launch is kept and the bridge joins it
  // late.
  sw.config->configReadyIs(false);
  sw.config->bridgeIs(bridge);
  sw.config->configReadyIs(true);
  loop.runFor(1);
  EXPECT_THAT(told(), ElementsAre("Disable"));
}

TEST_F(SliceLinkTest, ADisableHoldsOnlyWhileItIsRequestedOrTheBridgeIsInReset) {
  // Without a dynamic configuration for the bridge nothing but the test sets the status flags. An
  // active slice agent still enables such a port.
  sw.dynamicConfig->bridgeDel("dsp1");
  rig.launch();
  EXPECT_THAT(told(), ElementsAre("Enable"));

  // With no request behind it the disable is taken back at once, hence Disable followed by Enable.
  status()->disableDownstreamPortIs(true);
  EXPECT_THAT(told(), ElementsAre("Disable", "Enable"));
  status()->requestToDisableDownstreamPortIs(true);
  EXPECT_THAT(told(), ElementsAre("Disable"));
  EXPECT_TRUE(status()->disableDownstreamPort());

  // In reset, withdrawing the request clears the status flag but tells the driver nothing, so no
  // Enable shows up.
  sw.sm()->bridgeSm("dsp1")->inResetIs(true);
  status()->requestToDisableDownstreamPortIs(false);
  EXPECT_THAT(told(), IsEmpty());
  EXPECT_FALSE(status()->disableDownstreamPort());
}

TEST_F(SliceLinkTest, TheSlicesDynamicConfigurationIsFoundByName) {
  const auto slices = rig.database->createDir("hardware/pcieSwitch/dynamicConfig/slice");
  rig.msConfigDir->dynamicConfigNameIs("shared");
  rig.launch();
  EXPECT_FALSE(rig.agent()->dynamicConfigDir()) << "the slice id counts only without a name";

  // The directory appears after the launch and is picked up by its name without a loop run. The
  // later "zebra" must not displace it.
  const auto shared = slices->createEntity<PcieSwitchDynamicConfigDir>("shared");
  shared->pcieSwitchDynamicConfigIs(disablingConfig());
  slices->createEntity<PcieSwitchDynamicConfigDir>("zebra");
  EXPECT_EQ(linkControl(), linkControlDisable);
  EXPECT_EQ(rig.agent()->dynamicConfigDir(), shared);

  // An entity of another type under the right name counts as no configuration. Putting the former
  // one back restores it.
  slices->entityIs(Nubo::make<Oxel::Dir>("shared"));
  EXPECT_FALSE(rig.agent()->dynamicConfigDir());
  slices->entityIs(shared);
  EXPECT_EQ(rig.agent()->dynamicConfigDir(), shared);
  slices->deleteEntity("shared");
  EXPECT_FALSE(rig.agent()->dynamicConfigDir());
}

TEST_F(CellLinkTest, APortWithoutADynamicConfigurationIsLeftUndecided) {
  sw.dynamicConfig->bridgeDel("dsp1");
  rig.launch();
  status()->requestToDisableDownstreamPortIs(true);
  EXPECT_THAT(told(), IsEmpty());
  EXPECT_TRUE(status()->disableDownstreamPort()) << "the request is acknowledged all the same";
  status()->requestToDisableDownstreamPortIs(false);

  // These come and go without a change of any status flag.
  sw.dynamicConfig->bridgeIs("dsp1");
  // linkControl() is checked straight after each change, so the decision has to follow within the
  // call that adds or removes the entity.
  EXPECT_EQ(linkControl(), linkControlEnable);
  rig.dynamicConfigDir->pcieSwitchDynamicConfigDel("sw0");
  EXPECT_EQ(linkControl(), linkControlUnknown);
  rig.dynamicConfigDir->pcieSwitchDynamicConfigIs(sw.dynamicConfig);
  EXPECT_EQ(linkControl(), linkControlEnable);

  sw.portConfig("dsp1")->disableDownstreamPortIs(true);
  sw.dynamicConfig->bridgeDel("dsp1");
  // Losing the configuration makes the decision unknown, yet both status flags keep the values it
  // last gave them.
  EXPECT_EQ(linkControl(), linkControlUnknown);
  EXPECT_TRUE(status()->disableDownstreamPort() && status()->requestToDisableDownstreamPort());
}

TEST_F(CellLinkTest, ADynamicConfigurationThatIsReplacedNoLongerCounts) {
  rig.launch();
  const auto config = disablingConfig();
  // The old bridge entry is held on to so that it can still be changed after its replacement.
  const auto replaced = config->bridge("dsp1");
  rig.dynamicConfigDir->pcieSwitchDynamicConfigIs(config);
  EXPECT_EQ(linkControl(), linkControlDisable);

  config->bridgeIs(Nubo::make<BridgeDynamicConfig>("dsp1"));
  EXPECT_EQ(linkControl(), linkControlEnable);

  // Going to false and back to true makes real changes, which a listener left on the old entry
  // would hear. The next line does the same to the switch configuration that was replaced first.
  replaced->disableDownstreamPortIs(false);
  replaced->disableDownstreamPortIs(true);
  sw.portConfig("dsp1")->disableDownstreamPortIs(true);
  EXPECT_EQ(linkControl(), linkControlEnable);
}

TEST_F(CellLinkTest, AnAgentThatEndsLeavesTheLinksAlone) {
  rig.launch();
  loop.runFor(1);
  // Start-up has made its decisions by now; clearing them leaves the count below to what follows
  // the stop.
  traces.clear();
  rig.framework.stop();
  loop.runFor(1);
  EXPECT_EQ(tracesWith("linkControl"), 0U) << "nothing is decided any more";
  EXPECT_TRUE(sw.port("dsp1").linkUp());
}

}  // namespace
}  // namespace Tarnwell
