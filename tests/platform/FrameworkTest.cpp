/*
 * Runs the agent framework against an in-memory database and a test loop, from launch through
 * staged switchover to readiness, then tries the directory, toggle, kernel-event and slice-status
 * helpers. The stage tests share one path: the fixture starts on standby, startSwitchover()
 * launches a recording agent and starts the run, and the agent notes every doStage call with the
 * mode at that moment. Stages advance as the loop runs, so a test steps the loop before it looks
 * at the calls, the progress or the mode.
 */
#include "platform/framework/Framework.h"
#include "platform/framework/PlxPcieSsoStatusSm.h"
#include "platform/framework/Toggle.h"
#include "platform/framework/VyxEmInfo.h"
#include "support/Sandbox.h"

namespace AgentBase {
namespace {

using Redundancy::RedundancyMode;
using testing::ElementsAre;

struct StageAgent : CAgent {
  StageAgent() : CAgent("agent") {}

  // The agent asks for no mounts and closes its group at once, which leaves the peer as the one
  // thing to wait for in the readiness tests.
  void doInit() override { entityManager()->getMountGroup(*this)->doClose(false, "", 0); }
  void stagesHelperReady(const Nubo::Ptr<StagesHelper>& ready) override { helper = ready; }
  void doStage(const Nubo::String& stageClass, const Nubo::String& stage) override {
    // Mode and flag are sampled inside the call, so "switchover PCIEAcquired standby true" proves
    // that the stage came before the change of role.
    calls.push_back(fmt::format("{} {} {} {}", stageClass, stage, redundancyStatus()->mode(),
                                entityManager()->switchoverInProgress()));
  }

  Nubo::Ptr<StagesHelper> helper;
  std::vector<Nubo::String> calls;
};

class FrameworkTest : public Testing::SandboxTest {
 protected:
  FrameworkTest() { framework.redundancyStatus()->modeIs(RedundancyMode::standby); }

  /// Launches the agent, enrolled twice over in the first stage, and starts a switchover.
  void startSwitchover() {
    framework.launch(agent);
    const auto wrapper = AsyncStagesHelperWrapper::AsyncStagesHelperWrapperIs(
        "switchover", nullptr, progress, database.createDir("input"), status, agent.get(), "agent");
    // The helper is handed over from the loop and not from within the factory call, hence null
    // here and set after runFor(0).
    ASSERT_FALSE(agent->helper);
    loop.runFor(0);
    // The second round repeats the request, the wait and the start. Tests that expect a single
    // call rely on the repeats being merged with the first round.
    for (int i = 0; i < 2; ++i) {
      status->stageRequestIs({"agent", "PCIEAcquired", 3.0, false});
      agent->helper->waitForStage("PCIEAcquired");
      framework.switchover()->start();
    }
  }

  // Declared first because the members below are built from its entity manager; being destroyed in
  // reverse order, they go before it.
  Framework framework;
  Ulvra::EntityManager& database = *framework.entityManager();
  Nubo::Ptr<StageAgent> agent = Nubo::make<StageAgent>();
  Nubo::Ptr<Stage::AgentStatus> status = database.createEntity<Stage::AgentStatus>("status");
  Nubo::Ptr<Stage::ProgressDir> progress =
      database.createEntity<Stage::ProgressDir>("cell/1/stage/switchover/progress");
};

TEST_F(FrameworkTest, ASwitchoverWaitsForTheAgentAndOnlyThenTurnsItActive) {
  startSwitchover();
  std::optional<RedundancyMode> modeAtClear;
  // Each change of the flag overwrites the mode, so what remains after the run belongs to the last
  // change, the clearing. Finding active there shows that the role changes before the flag falls.
  const auto flag = database.switchoverInProgressChanged().subscriberAdd(
      [&] { modeAtClear = framework.redundancyStatus()->mode(); });
  // One second short of the minute after which a stage times out, so the first stage must still be
  // waiting.
  loop.runFor(59);
  EXPECT_THAT(agent->calls, ElementsAre("switchover PCIEAcquired standby true"));

  agent->helper->doStageComplete("PCIEAcquired");
  // A repeated completion has to be harmless: it may neither leave a trace nor disturb the next
  // stage.
  agent->helper->doStageComplete("PCIEAcquired");
  loop.runFor(120);
  // The agent neither requested PcieConfigurable nor completes it, yet no time-out is traced, so a
  // stage without a request is announced but not waited for.
  EXPECT_THAT(agent->calls, ElementsAre(testing::_, "switchover PcieConfigurable standby true"));
  EXPECT_EQ(progress->progress("PCIEAcquired"), Stage::Progress::complete);
  EXPECT_EQ(modeAtClear, RedundancyMode::active);
  EXPECT_THAT(traces, testing::IsEmpty());
}

TEST_F(FrameworkTest, AStageTimesOutAfterAMinuteAndTheRunGoesOn) {
  startSwitchover();
  loop.runFor(60);
  EXPECT_EQ(progress->progress("PCIEAcquired"), Stage::Progress::timedOut);
  EXPECT_EQ(tracesWith("PCIEAcquired timed out"), 1U);
  EXPECT_EQ(framework.redundancyStatus()->mode(), RedundancyMode::active);
}

TEST_F(FrameworkTest, AHelperThatArrivesDuringAStageIsHandedThatStage) {
  startSwitchover();
  loop.runFor(10);
  const auto late = Nubo::make<StagesHelper>("switchover", nullptr, progress, nullptr, agent.get());
  // The stage has already begun, so this wait brings a second doStage call to the agent instead of
  // being missed.
  late->waitForStage("PCIEAcquired");
  loop.runFor(1);
  EXPECT_THAT(agent->calls, testing::Each("switchover PCIEAcquired standby true"));
  EXPECT_EQ(agent->calls.size(), 2U);

  // Completion through the late helper is enough, although the agent's first helper has reported
  // nothing.
  late->doStageComplete("PCIEAcquired");
  loop.runFor(0);
  EXPECT_EQ(progress->progress("PCIEAcquired"), Stage::Progress::complete);
}

TEST_F(FrameworkTest, ARequestJustAfterTheStageHasBegunIsHandedItAgain) {
  startSwitchover();
  // Withdrawn before the loop has begun the stage, so no request stands when the agent is first
  // called.
  status->stageRequestDel("PCIEAcquired");
  // Stops as soon as the first call is seen, while the stage is still current and a new request
  // can still count for it.
  ASSERT_TRUE(loop.runUntil([&] { return !agent->calls.empty(); }, 1));
  status->stageRequestIs({"agent", "PCIEAcquired", 3.0, false});
  loop.runFor(1);
  EXPECT_THAT(agent->calls, testing::Each("switchover PCIEAcquired standby true"));
  EXPECT_EQ(agent->calls.size(), 2U);
}

TEST_F(FrameworkTest, AWithdrawnRequestHoldsNoStageUp) {
  startSwitchover();
  loop.runFor(1);
  status->stageRequestDel("PCIEAcquired");
  // With its one request gone the stage ends, and a pass without any time going by carries the run
  // through to its end.
  loop.runFor(0);
  EXPECT_FALSE(framework.switchover()->running());
}

TEST_F(FrameworkTest, AStandbyIsReadyAfterItsMountsAndTheActiveAgent) {
  // Cell 1 is the agent's own side and cell 2 its peer.
  const auto own = database.createEntity<Agent::Status>("cell/1/agent/status/agent");
  const auto active = database.createEntity<Agent::Status>("cell/2/agent/status/agent");
  framework.launch(agent);
  loop.runFor(1);
  EXPECT_FALSE(own->ready());
  active->readyIs(true);
  // The loop does not run in between, so readiness must follow within the peer's own change.
  EXPECT_TRUE(own->ready());
}

TEST_F(FrameworkTest, AStandbyThatTurnsActiveWaitsForItsPeerNoLonger) {
  const auto own = database.createEntity<Agent::Status>("cell/1/agent/status/agent");
  database.createEntity<Agent::Status>("cell/2/agent/status/agent");
  framework.launch(agent);
  loop.runFor(1);
  // The peer never reports ready in this test; the change of role alone has to lift the wait,
  // again without a pass of the loop.
  framework.redundancyStatus()->modeIs(RedundancyMode::active);
  EXPECT_TRUE(own->ready());
}

TEST_F(FrameworkTest, ADirMounterCompletesLaterAndAgainOnEveryStart) {
  struct Mounter : Ulvra::DirMounter {
    explicit Mounter(const Nubo::Ptr<Ulvra::EntityManager>& em)
        : DirMounter("a/b", "", "Oxel::Dir", "r", em, Oxel::activityManager().clock()) {}
    void handleComplete(const Nubo::Ptr<Oxel::Entity>& entity) override { got.push_back(entity); }
    std::vector<Nubo::Ptr<Oxel::Entity>> got;
  } mounter(&database);

  mounter.start();
  EXPECT_THAT(mounter.got, testing::IsEmpty());
  // The directory does not exist yet, so the first start completes with null. It is created before
  // the second start, which then delivers it.
  loop.runFor(0);
  const auto directory = database.createDir("a/b");
  mounter.start();
  loop.runFor(0);
  EXPECT_THAT(mounter.got, ElementsAre(nullptr, directory));
}

TEST_F(FrameworkTest, ADirectoryKeepsAnExistingEntryAndAnnouncesKeys) {
  using Hardware::PcieSwitch::PcieSwitchStatus;
  const auto directory = database.createDir("switches");
  std::vector<Nubo::String> keys;
  const auto changed = directory->entryChanged().subscriberAdd(
      [&](const Nubo::String& key) { keys.push_back(key); });

  directory->createEntity<PcieSwitchStatus>("a")->bridgeIs("port", true);
  // The same name and type give back the existing entry. The bridge recorded with true keeps that
  // value although it is given again with false.
  const auto again = directory->createEntity<PcieSwitchStatus>("a");
  again->bridgeIs("port", false);
  EXPECT_TRUE(again->bridge("port")->disabledAtInit());
  // Another type under a name in use yields null rather than replacing the entry, and a path that
  // leads through a non-directory finds nothing.
  EXPECT_FALSE(directory->createEntity<Oxel::Dir>("a"));
  EXPECT_FALSE(database.getEntity("switches/a/port"));

  directory->createEntity<Oxel::Dir>("b");
  // The body deletes from the directory being walked, so this relies on entries() staying valid
  // through the deletions.
  for (const auto& entry : directory->entries()) directory->deleteEntity(entry.first);
  EXPECT_FALSE(directory->deleteEntity("a"));
  // Two creations and two deletions are announced; the repeated creation, the refused one and the
  // failed deletion are not.
  EXPECT_THAT(keys, ElementsAre("a", "b", "a", "b"));
}

TEST_F(FrameworkTest, AToggleFallsBackToItsDefault) {
  EXPECT_TRUE(getToggleState("A", "file.json", true));
  // In turn: the key is absent, its value is no boolean, the text is malformed, and the top level
  // is no object. With true as the default, only a false that was really read could show.
  for (const auto* contents : {R"({"B": false})", R"({"A": "no"})", "[", "[]"}) {
    writeFile("/etc/toggles/file.json", contents);
    EXPECT_TRUE(getToggleState("A", "file.json", true)) << contents;
  }
  writeFile("/etc/toggles/file.json", R"({"A": false})");
  EXPECT_FALSE(getToggleState("A", "file.json", true));
}

TEST_F(FrameworkTest, TheKernelEventComesForAChangeOfTheOwnSlot) {
  const VyxEm::VyxEmInfo info("info", 1, true);
  std::vector<Nubo::String> modes;
  const auto event =
      info.kernelEvent().subscriberAdd([&] { modes.push_back(info.localRedundancyMode()); });
  // The object watches slot 1, so this change of slot 2 must stay unheard, as must the repeated
  // value for slot 1 below.
  VyxEm::localRedundancyModeIs(2, "standby");
  VyxEm::localRedundancyModeIs(1, "active");
  VyxEm::localRedundancyModeIs(1, "active");
  EXPECT_THAT(modes, ElementsAre("active"));
}

TEST_F(FrameworkTest, TheSliceStatusFollowsBothSupervisorsDevices) {
  const auto own = database.createEntity<Hardware::PciDeviceStatusDir>("own");
  const auto peer = database.createEntity<Hardware::PciDeviceStatusDir>("peer");
  const auto slice = database.createEntity<Hardware::PcieSwitch::PcieSsoStatus>("slice");
  own->pciDeviceStatusIs("bridge");
  // The own device is there before the reactor is made, so the reactor must take in existing
  // entries as well as later changes.
  const Brockle::PlxPcieSsoStatusSm reactor(own, peer, slice);
  peer->pciDeviceStatusIs("other");
  EXPECT_FALSE(slice->peerEnumerated());
  peer->pciDeviceStatusIs("bridge");
  EXPECT_TRUE(slice->peerEnumerated());
  // The comparison has to be made again for a removal on the own side too, not just for additions
  // on the peer's.
  own->pciDeviceStatusDel("bridge");
  EXPECT_FALSE(slice->peerEnumerated());
}

}  // namespace
}  // namespace AgentBase
