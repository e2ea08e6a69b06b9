/*
 * Tests what the agent mounts and does in its three roles: cell, active slice and standby slice.
 * The tests set up an AgentRig with its redundancy state, switches and entities, launch it, and
 * then look at the agent, the switch status or the traces. The last one takes the agent through a
 * whole life for each path it has collected, with the entity absent or of another type.
 */
#include "agent/SwitchDirSm.h"
#include "platform/framework/Cell.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Tarnwell {
namespace {

using Redundancy::RedundancyMode;
using Redundancy::RedundancyProtocol;
using Testing::AgentRig;
using testing::ElementsAre;
using Testing::Role;

using AgentTest = Testing::SandboxTest;

TEST_F(AgentTest, ACellAgentMountsThePathsOfItsCell) {
  // The cell id is set before the rig exists, because the expected paths contain it.
  Cell::cellIdIs(2);
  AgentRig rig;
  rig.launch();
  EXPECT_THAT(rig.agent()->mountGroup()->paths(),
              ElementsAre("hardware/pcieSwitch/config/cell/2", "hardware/pcieSwitch/status/cell/2",
                          "cell/2/hardware/pciDeviceStatusDir", "hardware/varn/gpio/config",
                          "hardware/varn/gpio/status", "power/fuse/config/Tarnwell",
                          "hardware/pcieSwitch/microsemi/config/cell/2",
                          "hardware/pcieSwitch/microsemi/status/cell/2",
                          "hardware/pcieSwitch/dynamicConfig/cell/2"));
}

TEST_F(AgentTest, AnActiveSliceAgentMountsTheSharedPathsAndThoseThatItCleansUp) {
  Cell::cellIdIs(2);
  AgentRig rig(Role::ActiveSlice);
  rig.launch();
  // The order counts as well. Three paths come twice, such as hardware/varn/gpio/status: once
  // among the shared ones and once among those for the cleanup.
  EXPECT_THAT(rig.agent()->mountGroup()->paths(),
              testing::ElementsAreArray({"hardware/pcieSwitch/config/system",
                                         "hardware/pcieSwitch/status/system",
                                         "cell/2/hardware/pciDeviceStatusDir",
                                         "hardware/varn/gpio/config",
                                         "hardware/varn/gpio/status",
                                         "power/fuse/config/Tarnwell-1",
                                         "hardware/pcieSwitch/microsemi/config/slice",
                                         "hardware/pcieSwitch/microsemi/status/slice/1",
                                         "hardware/pcieSwitch/dynamicConfig/slice",
                                         "hardware/pcieSwitch/plx/ssoSliceStatus",
                                         "hardware/pciDeviceMap/config",
                                         "cell/2/stage/switchover/progress",
                                         "cell/2/stageInput/switchover",
                                         "cell/2/stageAgentStatus/switchover",
                                         "cell/2/stageAgentStatus/switchover/Tarnwell-1",
                                         "cell/2/hardware/pcieSwitch/config/anchor/microsemi",
                                         "hardware/card/status",
                                         "hardware/pcieSwitch/status/system",
                                         "hardware/pcieSwitch/plx/ssoSliceStatus",
                                         "power/fuse/config",
                                         "hardware/varn/gpio/status"}));
  // For cell 2 the peer is cell 1.
  EXPECT_EQ(rig.agent()->peerPciDeviceStatusDir(),
            rig.database->getEntity("cell/1/hardware/pciDeviceStatusDir"));
}

TEST_F(AgentTest, TheRoleDecidesWhetherSwitchesAreManagedAndAsWhat) {
  using enum RedundancyMode;
  using enum RedundancyProtocol;
  // Only a standby slice under sso is the switchover standby, and there an unknown mode makes no
  // difference. Under restart the same role leaves the switches alone, while a cell agent manages
  // them under either protocol.
  const struct {
    Role role;
    RedundancyProtocol protocol;
    RedundancyMode mode;
    bool manages;
    bool ssoStandby;
  } cases[] = {
      {Role::Cell, sso, standby, true, false},
      {Role::Cell, restart, standby, true, false},
      {Role::ActiveSlice, sso, active, true, false},
      {Role::ActiveSlice, none, unknown, true, false},
      {Role::StandbySlice, sso, standby, true, true},
      {Role::StandbySlice, sso, unknown, true, true},
      {Role::StandbySlice, restart, standby, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    AgentRig rig(c.role);
    rig.redundancy->protocolIs(c.protocol);
    rig.redundancy->modeIs(c.mode);
    auto& sw = rig.addSwitch();
    rig.launch();
    EXPECT_EQ(bool(sw.status()), c.manages);
    EXPECT_EQ(rig.agent()->isSsoStandbySlice(), c.ssoStandby);
  }
}

TEST_F(AgentTest, AfterAFailedMountOnlyASliceAgentEndsItsProcess) {
  for (const auto role : {Role::Cell, Role::ActiveSlice}) {
    AgentRig rig(role);
    auto& sw = rig.addSwitch();
    rig.beginLaunch();
    // A new mount group takes the place of the one begun, so that the test itself can report the
    // failure.
    rig.agent()->mountGroupIs(Nubo::make<Ulvra::MountGroup>());
    rig.agent()->mountGroup()->statusIs(Ulvra::MountStatus::failed);
    loop.runFor(100);
    EXPECT_FALSE(sw.status());
    EXPECT_EQ(loop.exitStatus().has_value(), role != Role::Cell);
  }
  // The traces of both rounds are still there: the cell agent names its own directory and the
  // slice agent that of the slices.
  for (const auto* owner : {"cell", "slice"}) {
    EXPECT_THAT(
        traces,
        testing::Contains(fmt::format(
            "Failed to mount hardware/pcieSwitch/microsemi/config/{}/1, waiting to unlaunch.",
            owner)));
  }
}

TEST_F(AgentTest, ASecondCompletionOfTheMountsDisturbsNothing) {
  AgentRig rig(Role::ActiveSlice);
  auto& sw = rig.addSwitch();
  rig.launch();
  const auto sm = sw.sm();
  const auto helper = rig.framework.switchover()->helper();
  // Neither a repeated success nor a late failure may replace the switch machine or the stage
  // helper that are already there.
  for (const auto status : {Ulvra::MountStatus::complete, Ulvra::MountStatus::failed}) {
    rig.agent()->doMountsComplete(status, rig.database);
    loop.runFor(1);
    EXPECT_EQ(sw.sm(), sm);
    EXPECT_EQ(rig.framework.switchover()->helper(), helper);
  }
}

/// A whole life of the agent, with nothing at `path` or with an entity that nobody expects there.
void liveWithout(Role role, const Nubo::String& path, bool wrongType) {
  SCOPED_TRACE(path + (wrongType ? " has another type" : " is absent"));
  // Every life has its own sandbox, declared before the rig so that it outlives it.
  Testing::Sandbox sandbox;
  AgentRig rig(role);
  auto& sw = rig.addSwitch(2);
  sw.addDevice("nic", "dsp0");
  sw.addOutputPin("led", 1);
  sandbox.loop.runFor(0);
  const auto [parent, name] = Ulvra::EntityManager::splitPath(path);
  rig.database->createDir(parent)->deleteEntity(name);
  if (wrongType) rig.database->createEntity<Hardware::Gpio::VarnPinStatus>(path);

  rig.launch();
  const auto agent = rig.agent();
  // A prefix counts too: if the path is a directory above the agent's Microsemi configuration,
  // that configuration is missing with it.
  const bool configured = !agent->msConfigPath().starts_with(path);
  const bool essential = path == agent->switchConfigPath() || path == agent->switchStatusPath() ||
                         path == agent->pciDeviceStatusPath();
  EXPECT_EQ(bool(agent->switchDirSm()), configured);
  // Without an essential entity the switch directory machine is still made, but the switch does
  // not come into service.
  EXPECT_EQ(sw.status() && sw.status()->inService(), configured && !essential);

  // From here on the agent has to get through a port change, a switchover and its cleanup without
  // the entity; only the exit is checked.
  sw.portConfig("dsp1")->disableDownstreamPortIs(true);
  rig.framework.switchover()->start();
  sandbox.loop.runFor(70);
  agent->doCleanup();
  sandbox.loop.runFor(15);
  EXPECT_EQ(sandbox.loop.exitStatus().has_value(), role != Role::Cell);
}

TEST(MissingEntityTest, TheAgentSkipsWhatNeedsItAndDoesTheRest) {
  for (const auto role : {Role::Cell, Role::ActiveSlice, Role::StandbySlice}) {
    // A set, since the active slice lists some paths twice. These two are added to what the agent
    // itself names.
    std::set<Nubo::String> paths = {"cell/2/hardware/pciDeviceStatusDir", "cell/1/agent/status"};
    {
      // This rig only serves to read the paths and is gone before the first life begins.
      const Testing::Sandbox sandbox;
      AgentRig rig(role);
      rig.beginLaunch();
      paths.insert(rig.agent()->msConfigPath());
      for (const auto& path : rig.agent()->mountGroup()->paths()) paths.insert(path);
    }
    for (const auto& path : paths) {
      for (const bool wrongType : {false, true}) liveWithout(role, path, wrongType);
    }
  }
}

}  // namespace
}  // namespace Tarnwell
