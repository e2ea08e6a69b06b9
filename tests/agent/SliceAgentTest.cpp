/*
 * Drives a slice agent through start-up, changes of redundancy mode and protocol, switchover
 * stages and cleanup. Tests change entities in the rig's database and then look at the agent, its
 * drivers and the directories it writes to. Time passes only when the loop is run, so a check
 * straight after a change demands an immediate reaction, while runFor(0) lets work that is already
 * due happen first. Start-up has two steps, the completion of the mounts and the arrival of the
 * stages helper, and launchWithoutHelper() stops between them.
 */
#include <cstdlib>

#include "agent/SliceAgent.h"
#include "agent/SwitchDirSm.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Tarnwell {
namespace {

using Hardware::PcieSwitch::PcieSsoStatus;
using Redundancy::RedundancyMode;
using Redundancy::RedundancyProtocol;
using Testing::AgentRig;
using testing::ElementsAre;
using testing::IsEmpty;
using Testing::Role;

std::vector<Nubo::String> namesIn(const Nubo::Ptr<Oxel::Dir>& dir) {
  std::vector<Nubo::String> names;
  for (const auto& entry : dir->entries()) names.push_back(entry.first);
  return names;
}

struct SliceAgentTest : Testing::SandboxTest {
  Nubo::Ptr<SliceAgent> agent() const { return Nubo::as<SliceAgent>(rig.agent()); }
  // Compares with the rig's own directory, so it is false both when nothing is mounted and when
  // something else is.
  bool peerMounted() const { return agent()->peerPciDeviceStatusDir() == rig.peerPciStatusDir; }

  /// Stops between the completion of the mounts and the arrival of the stages helper.
  void launchWithoutHelper() {
    rig.beginLaunch();
    // The switch directory machine appears once the mounts are complete, and the loop stops as
    // soon as it does. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(loop.runUntil([&] { return bool(agent()->switchDirSm()); }, 0));
    ASSERT_FALSE(agent()->ssoStagesHelper());
  }

  AgentRig rig{Role::ActiveSlice};
};

TEST_F(SliceAgentTest, ItsReadinessDependsOnTheModeExceptInASimulationVm) {
  // Outside a simulation VM each mode has its own pair of settings, and active is the one that is
  // ready at once. Inside a VM active and standby behave alike: both settings are true and
  // readiness has to wait.
  const struct {
    RedundancyMode mode;
    bool inVm;
    bool autoSetReady;
    bool waitForActiveReady;
    bool readyAtOnce;
  } cases[] = {
      {RedundancyMode::active, false, false, true, true},
      {RedundancyMode::standby, false, true, false, false},
      {RedundancyMode::unknown, false, true, true, false},
      {RedundancyMode::active, true, true, true, false},
      {RedundancyMode::standby, true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    rig.redundancy->modeIs(c.mode);
    // The rig is shared by all cases, and the first one leaves the status ready, which would spoil
    // the second.
    rig.agentStatus->readyIs(false);
    // Set for the launch and removed right after it, so that it reaches neither the next case nor
    // another test.
    if (c.inVm) ::setenv("SIMULATION_VMID", "", 1);
    rig.beginLaunch();
    ::unsetenv("SIMULATION_VMID");
    EXPECT_EQ(agent()->autoSetReady(), c.autoSetReady);
    EXPECT_EQ(agent()->waitForActiveReady(), c.waitForActiveReady);
    EXPECT_EQ(rig.agentStatus->ready(), c.readyAtOnce);
    // The bool serves as the expected count, 1 or 0: the fuse configuration is mounted just where
    // the agent is ready at once, and not twice.
    EXPECT_EQ(std::ranges::count(agent()->mountGroup()->paths(), "power/fuse/config"),
              c.readyAtOnce);
  }
}

TEST_F(SliceAgentTest, ItsStartUpEndsOnlyWhenTheStagesHelperHasCome) {
  launchWithoutHelper();
  EXPECT_EQ(tracesWith("protocol sso mode active"), 0U);
  EXPECT_THAT(namesIn(rig.anchorDir), IsEmpty());

  loop.runFor(0);
  EXPECT_EQ(agent()->ssoStagesHelper()->agentStatus(), rig.stageStatus);
  EXPECT_TRUE(peerMounted());
  EXPECT_THAT(namesIn(rig.anchorDir), ElementsAre("1"));
}

TEST_F(SliceAgentTest, AStagesHelperThatComesAfterCleanupStartsNothing) {
  launchWithoutHelper();
  // Cleanup falls into the gap before the helper's arrival. The helper still comes, but the rest
  // of start-up must not follow it.
  agent()->doCleanup();
  loop.runFor(1);
  ASSERT_TRUE(agent()->ssoStagesHelper());
  EXPECT_EQ(tracesWith("protocol sso mode active"), 0U);
  EXPECT_THAT(namesIn(rig.anchorDir), IsEmpty());
}

void startUpWithTheToggleOff() {
  Testing::Sandbox sandbox;
  // The file must be in place before the rig starts an agent, because the first reading of the
  // toggle holds for the whole process.
  Testing::Sandbox::writeFile("/etc/toggles/ZellCore.json", R"({"ZellSsoFoundation": false})");
  constexpr auto stageInput = "cell/1/stageInput/switchover/Tarnwell-1";
  AgentRig rig(Role::ActiveSlice);
  rig.beginLaunch();
  const auto agent = Nubo::as<SliceAgent>(rig.agent());
  EXPECT_THAT(agent->mountGroup()->paths(), testing::Contains(stageInput));

  sandbox.loop.runUntil([&] { return bool(agent->switchDirSm()); }, 0);
  // The loop stopped at the first sight of the switch machine, where launchWithoutHelper() finds
  // no helper yet. Here it must exist already.
  ASSERT_TRUE(agent->ssoStagesHelper());
  EXPECT_EQ(agent->ssoStagesHelper()->agentStatus(), rig.stageStatus);
  EXPECT_THAT(namesIn(rig.anchorDir), ElementsAre("1"));

  rig.framework.switchover()->start();
  const auto input = rig.database->getEntity<Stage::AgentConfig>(stageInput);
  EXPECT_TRUE(sandbox.loop.runUntil([&] { return input->stage() == "PCIEAcquired"; }, 1));
  EXPECT_EQ(agent->peerPciDeviceStatusDir(), rig.peerPciStatusDir);
}

// The toggle is read once in a process, so this takes a fresh one.
TEST(SliceAgentDeathTest, WithTheToggleOffItBuildsItsStagesHelperAtOnce) {
  // In this style the child runs the test binary anew instead of continuing a fork of this
  // process, so it inherits no toggle value that was read earlier.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code carries the result: a failed expectation in the child makes HasFailure() true,
  // the code becomes 1 and the match with 0 fails.
  EXPECT_EXIT((startUpWithTheToggleOff(), std::exit(HasFailure())), testing::ExitedWithCode(0), "");
}

TEST_F(SliceAgentTest, ThePeerMountFollowsTheRedundancyStatusAndReachesTheDrivers) {
  rig.redundancy->modeIs(RedundancyMode::standby);
  auto& sw = rig.addSwitch();
  rig.launch();
  // Asks for the machine and its driver anew on each call, so it does not depend on a driver that
  // has since been replaced.
  const auto driverHasPeer = [&] {
    return bool(sw.sm()->switchDriver()->peerPciDeviceStatusDir());
  };
  EXPECT_TRUE(peerMounted() && driverHasPeer());

  rig.redundancy->modeIs(RedundancyMode::unknown);
  loop.runFor(1);
  EXPECT_TRUE(peerMounted()) << "what is known of the peer stays";

  // The old mount is dropped within this call, and the new one completes on the next run of the
  // loop.
  rig.redundancy->modeIs(RedundancyMode::active);
  EXPECT_FALSE(peerMounted() || driverHasPeer()) << "it is mounted anew";
  loop.runFor(0);
  EXPECT_TRUE(peerMounted() && driverHasPeer());

  rig.redundancy->protocolIs(RedundancyProtocol::restart);
  loop.runFor(1);
  EXPECT_FALSE(peerMounted() || driverHasPeer());

  // A mount that is under way is given up with its reason.
  rig.redundancy->protocolIs(RedundancyProtocol::sso);
  rig.redundancy->modeIs(RedundancyMode::unknown);
  loop.runFor(1);
  EXPECT_FALSE(peerMounted());
  // This starts a mount, and cleanup comes before the loop can complete it. The completion must
  // then leave the peer unset.
  rig.redundancy->modeIs(RedundancyMode::active);
  agent()->doCleanup();
  loop.runFor(1);
  EXPECT_FALSE(peerMounted());
}

TEST_F(SliceAgentTest, OnlyTheActiveSupervisorReportsTheSlicesSwitchoverStatus) {
  rig.redundancy->modeIs(RedundancyMode::standby);
  rig.launch();
  EXPECT_THAT(namesIn(rig.ssoSliceStatusDir), IsEmpty());

  rig.redundancy->modeIs(RedundancyMode::active);
  loop.runFor(0);
  const auto status = rig.ssoSliceStatusDir->entityPtr<PcieSsoStatus>("1");
  ASSERT_TRUE(status);
  rig.peerPciStatusDir->pciDeviceStatusIs("host1");
  EXPECT_TRUE(status->peerEnumerated());

  // Once the protocol is none, the deletion of host1 no longer reaches the status, which therefore
  // keeps its last value.
  rig.redundancy->protocolIs(RedundancyProtocol::none);
  rig.peerPciStatusDir->pciDeviceStatusDel("host1");
  EXPECT_TRUE(status->peerEnumerated()) << "nobody keeps it up any more";
}

TEST_F(SliceAgentTest, AStageReachesEverySwitchEvenWhileThePeerIsNotMounted) {
  struct Listener : SwitchSm::StageSm {
    Listener() : StageSm("boot") {}
    void doStage(const Nubo::String& stage) override { stages.push_back(stage); }
    std::vector<Nubo::String> stages;
  };
  // Two switches listen, so a stage that reached just the first of them would be noticed.
  const std::array listeners = {Nubo::make<Listener>(), Nubo::make<Listener>()};
  rig.launch();
  rig.addSwitch();  // It has no part in these stages.
  for (const auto& listener : listeners) rig.addSwitch().sm()->stageSmIs(listener);

  agent()->doStage("boot", "first");
  agent()->doStage("switchover", "other");
  // The change of mode drops the peer's mount, and the loop is not run before the next stage.
  // "second" must still arrive, with one trace for the agent rather than one per switch.
  rig.redundancy->modeIs(RedundancyMode::standby);
  agent()->doStage("boot", "second");
  EXPECT_EQ(tracesWith("without the peer's PCI device status"), 1U);
  agent()->doCleanup();
  agent()->doStage("boot", "late");
  for (const auto& listener : listeners) {
    EXPECT_THAT(listener->stages, ElementsAre("first", "second"));
  }
}

TEST_F(SliceAgentTest, CleanupWithdrawsAndEndsTheProcessFifteenSecondsAfterItFirstRan) {
  auto& sw = rig.addSwitch();
  // An entry of another slice, whose name merely begins with this slice's id. It has to survive
  // the cleanup.
  rig.anchorDir->createEntity<Oxel::Dir>("11");
  rig.launch();
  for (const auto* stage : {"PCIEAcquired", "PcieConfigurable", "Other"}) {
    rig.stageStatus->stageRequestIs({"Tarnwell-1", stage});
  }

  // This is the last switch, so its removal starts cleanup. Two of the three stage requests are
  // withdrawn and "Other" stays.
  rig.msConfigDir->switchConfigDel("sw0");
  EXPECT_THAT(rig.stageStatus->stageRequest(), ElementsAre(testing::Key("Other")));
  EXPECT_THAT(namesIn(rig.anchorDir), ElementsAre("11"));
  // Neither the returning configuration nor the new mode may wake an agent that is cleaning up.
  rig.msConfigDir->switchConfigIs(sw.msConfig);
  rig.redundancy->modeIs(RedundancyMode::standby);
  EXPECT_FALSE(sw.sm());
  EXPECT_EQ(tracesWith("mode standby"), 0U);

  loop.runFor(10);
  // A second cleanup must not restart the timer. The process is alive after 10 + 4.9 = 14.9
  // seconds and gone after 15.1, whereas a restarted timer would run until 25.
  agent()->doCleanup();
  loop.runFor(4.9);
  EXPECT_FALSE(loop.exitStatus());
  loop.runFor(0.2);
  EXPECT_EQ(loop.exitStatus(), 0);
}

TEST_F(SliceAgentTest, CleanupRemovesTheEntriesOfItsSliceAndNoOthers) {
  // An entry goes if its name ends in the slice id and the id is not the tail of a longer number.
  // For "1" that takes "A-1" and "Card1" but spares "11" and "Card21". For "Card1" the digit in
  // "2Card1" does not matter, as the id starts with a letter. An empty id removes nothing.
  const struct {
    const char* sliceId;
    std::vector<Nubo::String> removed;
  } cases[] = {
      {"1", {"1", "A-1", "Card1", "LineCard1", "2Card1"}},
      {"11", {"11", "A-11"}},
      {"Card1", {"Card1", "LineCard1", "2Card1"}},
      {"", {}},
  };
  const auto dir = rig.gpioStatusDir;
  const auto names = {"1",   "11",    "A-1",    "A-11",      "A-1x",
                      "A-2", "Card1", "Card21", "LineCard1", "2Card1"};
  for (const auto& c : cases) {
    // Every entry is made again for each case, since the case before has removed some.
    for (const auto* name : names) dir->createEntity<Oxel::Dir>(name);
    rig.framework.launch(sliceAgentFactory("A"), c.sliceId);
    agent()->doCleanup();
    for (const auto* name : names) {
      // Compares in both directions: listed entries must be gone and all the others must still be
      // there.
      EXPECT_EQ(!dir->entityPtr(name), std::ranges::count(c.removed, name) != 0)
          << name << " and slice '" << c.sliceId << "'";
    }
  }
}

TEST_F(SliceAgentTest, OnlyTheActiveSupervisorCleansTheSharedDirectories) {
  const auto ownDir = rig.database->createDir("cell/1/stageAgentStatus/switchover");
  const auto sharedDirs = {rig.statusDir, rig.ssoSliceStatusDir, rig.gpioStatusDir,
                           rig.database->createDir("power/fuse/config")};
  // Standby comes first and leaves "A-1" in the shared directories, while the agent's own
  // directory is emptied in both modes.
  for (const auto mode : {RedundancyMode::standby, RedundancyMode::active}) {
    rig.redundancy->modeIs(mode);
    rig.launch();
    ownDir->createEntity<Oxel::Dir>("A-1");
    for (const auto& dir : sharedDirs) dir->createEntity<Oxel::Dir>("A-1");
    agent()->doCleanup();
    EXPECT_THAT(namesIn(ownDir), IsEmpty());
    for (const auto& dir : sharedDirs) {
      EXPECT_EQ(namesIn(dir).empty(), mode == RedundancyMode::active) << dir->name();
    }
  }
}

}  // namespace
}  // namespace Tarnwell
