/*
 * Drives two monitors of a simulated switch card: one that reads a port's link training log over
 * mailbox commands, and one that polls for port events. A case shapes the mailbox or the port,
 * runs the loop for a set time, then compares the commands sent, the Fastlog records, the traces,
 * the logs and the binding. Commands sent during bringUp() do not show up in later expectations.
 * Training cases share the process-wide default Fastlog handle, which the LtMon fixture empties
 * first.
 */
#include "Card.h"
#include "platform/trace/Fastlog.h"
#include "platform/trace/Trace.h"
#include "pm853x/EventSummaryMonSm.h"

namespace Testing {
namespace {

using Sim::Behaviour;
using Sim::Mrpc::eventsQuery;
using Sim::Mrpc::linkStatus;
using Sim::Mrpc::trainingMonitor;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The first byte picks the subcommand, which is what the filters below match on, and 8 is the
// physical port behind dsp0. A full setup sends 1, 2 and 4, then polls with 5; after a dump with 7
// only 2 and 4 are repeated.
const Bytes basicConfig{1, 8, 1, 0x84, 0, 1, 0};
const Bytes reset{2, 8};
const Bytes modeConfig{4, 8, 0};
const Bytes status{5, 8};

class LtMon : public CardTest {
 protected:
  // The handle outlives a single test, so records left by an earlier one would spoil the exact
  // comparisons.
  LtMon() { Fastlog::defaultFastlogHandle().clear(); }

  // Rendering does not empty the log: counts add up within a test, as in 4, 8 and 12 below.
  static std::vector<Nubo::String> records() {
    std::vector<Nubo::String> texts;
    for (const auto& record : Fastlog::defaultFastlogHandle().render()) {
      texts.push_back(record.text);
    }
    return texts;
  }
};

TEST_F(LtMon, SetsTheLoggerUpOnceThePortIsBoundAndPollsItEveryFiveSeconds) {
  rig.launch();
  loop.runFor(0.3);
  EXPECT_THAT(sent(trainingMonitor), IsEmpty());
  loop.runFor(10.0);
  EXPECT_THAT(sent(trainingMonitor), ElementsAre(basicConfig, reset, modeConfig, status, status));
  EXPECT_THAT(sent(linkStatus), ElementsAre(Bytes{0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LtMon, DumpsTheLogAndRestartsTheLogger) {
  Oxel::traceLevelsIs("Tarnwell");  // The traces, too, meet states without a name.
  mailbox.behaviourIs(Behaviour::answering({8, 1, 1, 0x10, 4, 4, 0, 0x83, 200, 77, 0, 0}),
                      Sim::matching(linkStatus));
  bringUp();
  // An entry holds the time from bit 15, the rate from bit 13, the state from bit 7 and the
  // substate from bit 3. One tick is 264 ns, so 1000 ticks print as 0.264ms. The next entry fills
  // the 17-bit counter: 131071 ticks make 34.602744ms, marked as saturated. Pairs without a name
  // print as numbers, such as 15.2.
  port.recordTraining(1000U << 15 | 2 << 13 | 3 << 7 | 1 << 3);
  port.recordTraining(0x1FFFFU << 15 | 3 << 13 | 4 << 7 | 8 << 3);
  port.recordTraining(15 << 7 | 2 << 3);
  port.recordTraining(1 << 13 | 3 << 7 | 9 << 3);
  loop.runFor(5.0);

  EXPECT_THAT(records(),
              ElementsAre("dsp0[0]: LinkRate_8G L0_L0 0.264ms",
                          "dsp0[1]: LinkRate_16G Recovery_EqPh0 34.602744ms (counter "
                          "saturated)",
                          "dsp0[2]: LinkRate_2G5 15.2 0ms", "dsp0[3]: LinkRate_5G 3.9 0ms"));
  EXPECT_THAT(sent(trainingMonitor),
              ElementsAre(status, Bytes{7, 8, 0, 4}, reset, modeConfig, status));
  EXPECT_EQ(tracesWith("ltssmState 200.77"), 2U);
}

TEST_F(LtMon, DumpsTheLinksLastStatesBeforeTheUnbindAndThenEnds) {
  bringUp();
  disabledIs(true);
  // Stops at the first partition command, so the records checked next must have been written
  // before the unbind went out.
  ASSERT_TRUE(loop.runUntil([&] { return !sent(Sim::Mrpc::portPartition).empty(); }, 0.1));
  EXPECT_THAT(records(), ElementsAre(HasSubstr("Recovery_RcvrLock"), HasSubstr("Disable_0")));

  mailbox.recordingIs(true);
  loop.runFor(30.0);
  EXPECT_THAT(sent(trainingMonitor), IsEmpty());
  disabledIs(false);
  loop.runFor(1.0);
  EXPECT_THAT(sent(trainingMonitor), ElementsAre(basicConfig, reset, modeConfig, status));
}

// The refusal strikes during bringUp(), which uses up part of the five seconds. No command may
// follow for 3.4 s, and the whole chain must be back by 3.6 s, starting at the basic configuration
// and not at the step that failed.
TEST(LtMonFailures, RestartTheChainAfterFiveSeconds) {
  const struct {
    const char* state;
    Sim::Filter command;
    std::size_t traces;
  } cases[] = {
      {"ltMonBasicConfigWait", Sim::matching(trainingMonitor, {1}), 0},
      {"ltMonResetWait", Sim::matching(trainingMonitor, {2}), 0},
      {"ltMonModeConfigWait", Sim::matching(trainingMonitor, {4}), 1},
      {"ltMonLinkStatWait", Sim::matching(linkStatus), 1},
      {"ltMonStatusWait", Sim::matching(trainingMonitor, {5}), 1},
      {"ltMonLogDumpWait", Sim::matching(trainingMonitor, {7}), 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.state);
    Card card;
    card.port.bindingIs(Sim::Binding{1, 1});
    // Reports a log with entries, without which the chain would never reach the dump that the last
    // case refuses.
    card.mailbox.behaviourIs(Behaviour::answering({0, 1}), Sim::matching(trainingMonitor, {5}));
    card.mailbox.behaviourIs(Behaviour::refusing(0x110001), test.command);
    card.bringUp();
    card.mailbox.behaviourDel();
    card.loop.runFor(3.4);
    EXPECT_THAT(card.sent(trainingMonitor), IsEmpty());

    card.loop.runFor(0.2);
    EXPECT_THAT(card.sent(trainingMonitor), ElementsAre(basicConfig, reset, modeConfig, status));
    EXPECT_EQ(card.tracesWith(fmt::format(
                  "dsp0 state {} status MRPC_STAT_DONE result LTMonPhyPortInactive", test.state)),
              test.traces);
    EXPECT_THAT(card.logs, IsEmpty());
  }
}

TEST_F(LtMon, IgnoresAnAnswerThatComesAfterTheTimeout) {
  port.bindingIs(Sim::Binding{1, 1});
  mailbox.behaviourIs(Behaviour::stuck(), Sim::nth(1, Sim::matching(trainingMonitor, {2})));
  rig.launch();
  ASSERT_TRUE(loop.runUntil([&] { return tracesWith("MRPC_STAT_TIMEOUT") != 0; }, 20.0));
  // Completes the stuck reset only after its timeout. Had the late answer been taken, a mode
  // configuration would follow the first reset; instead the chain starts over.
  mailbox.finish();
  loop.runFor(6.0);
  EXPECT_THAT(sent(trainingMonitor),
              ElementsAre(basicConfig, reset, basicConfig, reset, modeConfig, status));
}

TEST_F(LtMon, AFinishingMonitorRetriesAndTheUnbindWaitsForIt) {
  bringUp();
  mailbox.behaviourIs(Behaviour::error(), Sim::matching(trainingMonitor));
  disabledIs(true);
  // With five seconds between tries, the commands fail at about 0, 5 and 10 s. The next try, at
  // about 15 s, falls into the 4 s that follow the repair, and only then may the port be unbound.
  loop.runFor(12.0);
  EXPECT_THAT(sent(trainingMonitor), ElementsAre(status, basicConfig, basicConfig));
  EXPECT_TRUE(port.isBound());

  mailbox.behaviourDel();
  loop.runFor(4.0);
  EXPECT_FALSE(port.isBound());
}

// One poll leads to one dump of four records, even if the status still reports entries. The
// request to finish adds one last dump, hence 12, and the unbind follows within half a second.
TEST_F(LtMon, ALogThatIsNeverEmptyHoldsUpNeitherTheLoopNorTheUnbind) {
  // The log empties in the end, so that a monitor that spins fails this test.
  mailbox.behaviourIs(Behaviour::answering({0, 1}), [&](const Sim::Command& command) {
    return command.code == trainingMonitor && command.input == status &&
           mailbox.commands().size() < 1000;
  });
  bringUp();
  EXPECT_EQ(records().size(), 4U);
  loop.runFor(5.0);
  EXPECT_EQ(records().size(), 8U);

  disabledIs(true);
  loop.runFor(0.5);
  EXPECT_EQ(records().size(), 12U);
  EXPECT_FALSE(port.isBound());
}

using Events = CardTest;

constexpr U32 creditTimeout = 1 << 11;

TEST_F(Events, AreReportedOnceEachByTheirBit) {
  // Bit 11 is left out because it is the one that writes a log, counted at the end. Bits without a
  // name yield just the general trace line.
  const std::map<unsigned, Nubo::String> names = {
      {0, "AER in P2P"},
      {2, "Downstream Port Containment"},
      {3, "Completion Timeout Synthesis"},
      {5, "Hotplug"},
      {6, "Internal Error Report"},
      {7, "Threshold Reach"},
      {8, "Power Management"},
      {9, "TLP Throttling"},
      {10, "Force Speed"},
      {12, "Link State Change"},
  };
  bringUp();
  for (unsigned bit = 0; bit < 32; ++bit) {
    traces.clear();
    port.events = 1U << bit;
    loop.runFor(2.0);
    std::vector expected{fmt::format(
        "phyPortId 0x8 events {:#x} hwBrConfig true hwBrConfig::slotName 'Slot0'", 1U << bit)};
    if (names.contains(bit)) {
      expected.push_back(names.at(bit) +
                         " event detected on switch sw0, bridge dsp0 connected to Slot0");
    }
    EXPECT_EQ(traces, expected);
  }
  EXPECT_EQ(logs.size(), 1U);
}

TEST_F(Events, OfAnUnreadablePortAreSkippedAndThoseOfAnUnknownOneNameItsNumber) {
  sw.config->powerCycleOnCreditTimeoutIs(true);
  bringUp();
  chip.clearsEvents = false;
  loop.runFor(1.0);
  traces.clear();
  // All ones counts as a failed read, so bit 11 in it must neither log nor power cycle the slot,
  // although the configuration asks for that. On port 30, 0x1001 is bits 12 and 0, reported from
  // the lowest bit up.
  port.events = 0xFFFFFFFF;
  chip.port(30).events = 1U << 12 | 1;
  loop.runFor(1.0);
  EXPECT_THAT(
      traces,
      ElementsAre(
          "Global Events were not cleared in switch sw0. Detected events could be duplicate.",
          StartsWith("phyPortId 0x8 events 0xffffffff "),
          "phyPortId 0x1e events 0x1001 hwBrConfig false hwBrConfig::slotName ''",
          "AER in P2P event detected on switch sw0, phyPortId 30",
          "Link State Change event detected on switch sw0, phyPortId 30"));
  EXPECT_THAT(logs, IsEmpty());
  EXPECT_THAT(rig.powerFuse->powerCycleRequested(), IsEmpty());
}

TEST(CreditTimeout, IsLoggedAndPowerCyclesTheSlotOnlyWhereThatIsWanted) {
  const struct {
    const char* what;
    void (*change)(Card&);
    std::vector<Nubo::String> slots;
    U8 port = 8;
  } cases[] = {
      {"wanted", [](Card&) {}, {"Slot0"}},
      {"the last bridge counts",
       [](Card& c) { c.sw.config->bridge("dsp1")->upstreamPortAdd(8); },
       {"Slot1"}},
      {"not wanted", [](Card& c) { c.sw.config->powerCycleOnCreditTimeoutIs(false); }, {}},
      {"not active",
       [](Card& c) { c.rig.redundancy->modeIs(Redundancy::RedundancyMode::standby); },
       {}},
      {"no fuse", [](Card& c) { c.rig.agent()->powerFuseIs(nullptr); }, {}},
      {"no bridge", [](Card&) {}, {}, 30},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Card card(Role::Cell, 2);
    card.sw.config->powerCycleOnCreditTimeoutIs(true);
    card.bringUp();
    // Applied after bringUp(), so the settings must be looked up when the event arrives. The log
    // is expected in each case; only the power cycle depends on them.
    test.change(card);
    card.chip.port(test.port).events = creditTimeout;
    card.loop.runFor(3.0);

    EXPECT_THAT(card.logs,
                ElementsAre(fmt::format("HARDWARE_PCIE_SWITCH_EGRESS_CREDIT_TIMEOUT: Egress credit "
                                        "timeout detected on bridge sw0, port {}",
                                        test.port)));
    EXPECT_EQ(card.rig.chassis.powerCycleRequests(), test.slots);
  }
}

TEST_F(Events, SurviveQueriesThatFailOrAreAnsweredTooLate) {
  bringUp();
  port.events = creditTimeout;
  mailbox.behaviourIs(Behaviour::refusing(1), Sim::matching(eventsQuery));
  loop.runFor(3.0);
  // One query a second. A refused one must leave the event pending, so that a later query still
  // reports it, and just once.
  EXPECT_EQ(sent(eventsQuery).size(), 3U);
  EXPECT_THAT(logs, IsEmpty());

  mailbox.behaviourDel();
  mailbox.behaviourIs(Behaviour::slow(20.0), Sim::nth(1, Sim::matching(eventsQuery)));
  loop.runFor(30.0);
  EXPECT_EQ(logs.size(), 1U);
  EXPECT_EQ(port.events, 0U);
}

TEST_F(Events, AMonitorThatIsAskedToFinishEnds) {
  using Tarnwell::PM853x::EventSummaryMonSm;
  using enum EventSummaryMonSm::State;
  bringUp();
  for (const auto state : {EventSummaryQueryWait, EventSummaryPollWait, EventSummaryFailed}) {
    // The failed state has to come last, as the error behaviour stays in place for whatever
    // follows.
    if (state == EventSummaryFailed) mailbox.behaviourIs(Behaviour::error());
    const auto monitor = EventSummaryMonSm::EventSummaryMonSmIs(driver().get());
    ASSERT_TRUE(loop.runUntil([&] { return monitor->state() == state; }, 0.1));
    monitor->startFinish();
    loop.runFor(0.1);
    EXPECT_EQ(monitor->state(), EventSummaryFinished) << "from " << state;
  }
}

}  // namespace
}  // namespace Testing
