/*
 * Tests the switch driver inside a whole agent, against a simulated chip whose registers can be
 * poked and whose mailbox records the commands it is sent. A test makes a Card for a role, upsets
 * the chip, the configuration or the database, and lets the loop run. It then compares commands,
 * registers, link state, traces, logs and power-cycle requests. Order matters throughout: what is
 * poked before the launch is seen at bring-up, and what is changed between two runs of the loop is
 * seen together in the next.
 */
#include "Card.h"
#include "chip/mrpc/Client.h"
#include "chip/mrpc/commands/Echo.h"
#include "platform/trace/Trace.h"
#include "pm853x/EventSummaryMonSm.h"

namespace Testing {
namespace {

namespace Gas = Sim::Gas;
namespace MRPC = Microsemi::MRPC;
using Redundancy::RedundancyMode;
using Sim::Behaviour;
using Sim::Mrpc::eventsQuery;
using Sim::Mrpc::portPartition;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using Driver = CardTest;

// Acts as an outside client: it connects, sends an echo and waits for the completion. A failed
// connection and an echo unanswered within a second both give false. Waiting runs the card's own
// loop, so the agent's timers advance as well.
bool socketAnswers(const Card& card) {
  const auto client = MRPC::Client::connect("0000:03:1f.1");
  if (!client) return false;
  const auto echo = MRPC::echoRequestFactory(0x12345678);
  client->rqEnq(echo);
  card.loop.runUntil([&] { return echo->completion()->isFinished(); }, 1.0);
  return echo->completion()->isSuccess();
}

/// As when the function has been enumerated anew.
void replaceStatus(const Card& card, const Nubo::String& bridge) {
  // The new object has the name and address of the old one, so listeners see a replacement
  // although nothing about the function differs.
  const auto status = Nubo::make<Hardware::PciDeviceStatus>(card.sw.pciName(bridge));
  status->addressIs(card.sw.config->bridge(bridge)->ham()->address());
  card.rig.pciStatusDir->pciDeviceStatusIs(status);
}

TEST(BringUp, PublishesTheVersionsServesTheSocketAndBindsEveryPort) {
  for (const auto role : {Role::Cell, Role::ActiveSlice}) {
    Card card(role, 32);
    // The top byte, the next byte and the low 16 bits are printed in hexadecimal without leading
    // zeros: 0xA1, 0x0B and 0x0C69 become "a1.b.c69".
    card.chip.poke<U32>(Gas::firmwareVersion, 0xA10B0C69);
    card.chip.poke<U32>(Gas::configVersion, 0x1F0);
    card.bringUp();

    EXPECT_EQ(card.sw.msStatus()->activeFirmwareVer(), "a1.b.c69");
    EXPECT_EQ(card.sw.msStatus()->configVersion(), "1f0");
    EXPECT_TRUE(socketAnswers(card));
    for (U8 device = 0; device < 32; ++device) {
      // Physical ports 8 to 39 take logical ports 1 to 32 of partition 1, logical port 0 being the
      // upstream bridge.
      EXPECT_EQ(card.chip.port(8 + device).binding(), (Sim::Binding{1, U8(device + 1)}));
    }
    EXPECT_EQ(card.tracesWith("(fail)"), 0U);
    EXPECT_THAT(card.logs, IsEmpty());
  }
}

TEST_F(Driver, DoesWithoutTheStatusDirectoryAndTheSocket) {
  rig.database->getEntity<Oxel::Dir>("hardware/pcieSwitch/microsemi/status/slice")
      ->deleteEntity(AgentRig::sliceId);
  // A plain file where a directory is needed keeps the socket from being made; the port must come
  // up all the same.
  writeFile("/var/run/switchtec", "not a directory");
  bringUp();
  EXPECT_FALSE(socketAnswers(*this));
  EXPECT_TRUE(port.linkUp());
}

TEST_F(Driver, IsNotMadeForAPartitionThatCannotExist) {
  chip.poke<U8>(Gas::localPartition, 48);
  bringUp();
  // Without a driver there is nobody to serve the socket, and the switch goes out of service. The
  // value 0xFF, tried further down, is treated differently: it leaves the switch in service.
  EXPECT_FALSE(driver());
  EXPECT_FALSE(sw.status()->inService());
  EXPECT_FALSE(socketAnswers(*this));
}

TEST_F(Driver, ReachesEachScratchPadInTheHardware) {
  bringUp();
  // One pad is written through the driver and read in the chip, another the other way round, so a
  // wrong index cannot cancel itself out.
  driver()->scratchPadRegIs(15, 0xCAFE);
  chip.poke<U32>(Gas::scratchPad(1), 0xF00D);
  EXPECT_EQ(chip.peek<U32>(Gas::scratchPad(15)), 0xCAFEU);
  EXPECT_EQ(driver()->scratchPadReg(1), 0xF00DU);
}

TEST(LinkControl, ChangesOneBitOfADownstreamBridgeAndOnlyOnceItIsDecided) {
  Card card(Role::Cell);
  // Link Disable is bit 4, so 0xF0C3 becomes 0xF0D3 and then returns. The other bits are a mixture
  // that a careless write of the whole register would lose.
  card.chip.poke<U16>(card.linkControl, 0xF0C3);
  card.bringUp();
  card.disabledIs(true);
  EXPECT_EQ(card.chip.peek<U16>(card.linkControl), 0xF0D3);
  card.disabledIs(false);
  EXPECT_EQ(card.chip.peek<U16>(card.linkControl), 0xF0C3);

  // The bit is set by hand and the bridge's dynamic configuration then removed. With no decision
  // left the register must stay as it is, rather than be cleared as if the port were enabled.
  card.chip.poke<U16>(card.linkControl, 0x0010);
  card.sw.dynamicConfig->bridgeDel("dsp0");
  EXPECT_EQ(card.chip.peek<U16>(card.linkControl), 0x0010);

  // The same request for the upstream bridge must not touch its register, for that would cut the
  // switch off from its host.
  card.sw.dynamicConfig->bridgeIs("usp")->disableDownstreamPortIs(true);
  EXPECT_EQ(card.chip.peek<U16>(card.chip.bridgeHeader({1, 0}) + Gas::Header::linkControl), 0x0040);
  EXPECT_FALSE(card.machine("usp"));
}

TEST(LinkControl, LeavesABridgeAloneThatIsNotWhatTheConfigurationSays) {
  using Config = Hardware::PcieSwitch::BridgeConfig;
  // Each entry spoils one thing that the driver compares before it writes to a bridge, and gives
  // the trace expected exactly once. The vendor reads 0x0 where the header cannot be identified or
  // reached at all.
  const struct {
    void (*spoil)(Card&, Config&);
    const char* trace;
  } cases[] = {
      {[](Card& c, Config&) { c.chip.poke<U16>(c.header, 0x1234); },
       "dsp0 (Slot0) vendor 0x1234 expCap::capId 0x10 lnkCap::port 1 (fail)"},
      {[](Card& c, Config&) { c.chip.poke<U8>(c.header + 0x40, 0x05); },
       "dsp0 (Slot0) vendor 0x11f8 expCap::capId 0x5 lnkCap::port 1 (fail)"},
      {[](Card& c, Config&) { c.chip.poke<U8>(c.header + 0x4F, 2); },
       "dsp0 (Slot0) vendor 0x11f8 expCap::capId 0x10 lnkCap::port 2 (fail)"},
      {[](Card& c, Config&) { c.chip.poke<U8>(c.header + Gas::Header::type, 0); },
       "dsp0 (Slot0) vendor 0x0 "},
      {[](Card& c, Config&) { c.chip.poke<U32>(Gas::downstreamInstance(1, 0), 0xFF); },
       "dsp0 (Slot0) vendor 0x0 "},
      {[](Card& c, Config&) { c.chip.poke<U8>(Gas::localPartition, 0xFF); },
       "sw0 has no local partition"},
      {[](Card&, Config& bridge) { bridge.hamIs(nullptr); }, "dsp0 (Slot0) vendor 0x0 "},
      {[](Card&, Config& bridge) { bridge.upstreamPortDel(8); }, "has no valid physical port"},
      {[](Card&, Config& bridge) {
         // Physical port 48 replaces port 8: a number that is present but out of range must be
         // refused just as a missing one is.
         bridge.upstreamPortDel(8);
         bridge.upstreamPortAdd(48);
       },
       "has no valid physical port"},
      {[](Card&, Config& bridge) {
         // Device 32 does not fit the five bits of a PCI device number, so building the address
         // throws, and the message has to end up in the trace.
         bridge.ham()->addressIs({0, 4, 32, 0});
       },
       "U5::value < 0 or > 0x1f not allowed"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    Card card;
    test.spoil(card, *card.sw.config->bridge("dsp0"));
    card.rig.launch();
    card.rig.pciStatusDir->pciDeviceStatusIs(card.sw.pciName("dsp0"));
    card.loop.runFor(1.0);
    // Gives the driver a further occasion to write. The trace must not be repeated, and the
    // register must keep 0x0040, without bit 4.
    card.disabledIs(true);
    card.loop.runFor(1.0);

    EXPECT_EQ(card.tracesWith(test.trace), 1U);
    EXPECT_EQ(card.chip.peek<U16>(card.linkControl), 0x0040);
    EXPECT_THAT(card.sent(portPartition), IsEmpty());
    // The fault concerns one bridge, so the switch as a whole stays in service.
    EXPECT_TRUE(card.sw.status()->inService());
  }
}

TEST(PendingSwitchover, PowerCyclesTheCardOfASliceOnceNoSwitchoverIsRunning) {
  const struct {
    const char* what;
    Role role;
    bool hasFuse;
    // The number of failure logs at the end of the test, after a further switchover has come and
    // gone.
    std::size_t logs;
    std::vector<Nubo::String> slots;
  } cases[] = {
      {"active", Role::ActiveSlice, true, 1, {"Card0"}},
      {"standby", Role::StandbySlice, true, 1, {"Card0"}},
      {"no fuse, so never dealt with", Role::ActiveSlice, false, 2, {}},
      {"a cell agent", Role::Cell, true, 0, {}},
  };
  for (const auto& test : cases) {
    for (const bool deferred : {false, true}) {
      SCOPED_TRACE(fmt::format("{}, deferred {}", test.what, deferred));
      Card card(test.role);
      auto& database = *card.rig.database;
      // Requests are recorded but not carried out, so the mark stays in the scratch pad and a
      // repeated reaction would be noticed.
      card.rig.chassis.cyclesPower = false;
      card.chip.poke<U32>(Gas::scratchPad(0), 0xBAD1FACE);
      if (!test.hasFuse) database.createDir("power/fuse")->deleteEntity("config");
      database.switchoverInProgressIs(deferred);
      card.bringUp();
      // At bring-up the mark is dealt with at once unless a switchover is running, in which case
      // nothing may be logged yet.
      EXPECT_EQ(card.logsWith("SWITCHOVER_FAILURE") != 0, !deferred && test.logs != 0);

      // If deferred, the first false ends the running switchover; otherwise it changes nothing.
      // The true and false that follow end another one. Without a fuse that gives two logs either
      // way: one at bring-up or at the first end, one at the second end. With a fuse, the first
      // request stops the repeat.
      for (const bool running : {false, true, false}) database.switchoverInProgressIs(running);
      EXPECT_EQ(card.logsWith("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE: Unable to switch sw0 "),
                test.logs);
      EXPECT_EQ(card.rig.chassis.powerCycleRequests(), test.slots);
      EXPECT_EQ(card.chip.peek<U32>(Gas::scratchPad(0)), 0xBAD1FACE);
    }
  }
}

TEST(Roles, TheStandbyOnlyServesTheSocketAndStartsItsMonitorsWhenItsRoleEnds) {
  for (const bool byProtocol : {false, true}) {
    Card card(Role::StandbySlice);
    card.sw.addInputPin("present", 3);
    card.rig.launch();
    // Ten seconds is ample time for a monitor to send something, so an empty mailbox means that
    // none was started.
    card.loop.runFor(10.0);
    EXPECT_THAT(card.mailbox.commands(), IsEmpty());
    EXPECT_TRUE(socketAnswers(card));

    // The standby role can end in two ways, by losing the switchover protocol or by turning
    // active, and both must start the monitors.
    if (byProtocol) {
      card.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
    } else {
      card.rig.redundancy->modeIs(RedundancyMode::active);
    }
    card.loop.runFor(1.0);
    EXPECT_THAT(card.sent(eventsQuery), Not(IsEmpty()));
    EXPECT_TRUE(card.rig.pinStatus("present"));
    EXPECT_FALSE(card.sw.msStatus());
  }
}

TEST(Roles, TheStandbyMovesPortsOnlyWhileTheSwitchoverWaitsForThat) {
  using enum Tarnwell::SSO::SwitchoverSmBase::State;
  Card card(Role::StandbySlice);
  card.sw.addDevice("chip", "dsp0");
  card.bringUp();
  // The test holds the switchover machine and sets its states itself, in place of a real run.
  const auto switchover = card.driver()->switchoverSm();
  ASSERT_TRUE(switchover);
  EXPECT_FALSE(card.machine());

  // None of these states may bind the port. Over the five of them, 50 seconds in all, a single
  // command goes out, the one for physical port 8.
  for (const auto state : {Started, WaitForPortStatus, WaitForEndpoints, Failed, Finished}) {
    switchover->stateIs(state);
    card.loop.runFor(10.0);
  }
  EXPECT_THAT(card.sent(portPartition), ElementsAre(Bytes{2, 8}));

  switchover->stateIs(WaitForPortMigration);
  card.loop.runFor(1.0);
  EXPECT_TRUE(card.port.isBoundTo(card.chip.partition()));
}

// Its mark reads all ones then, which is no answer: what becomes of the ports waits until the
// switch answers again, and then happens once.
TEST(Roles, ASliceThatTurnsActiveWhileItsSwitchReadsAllOnesLooksAtTheMarkOnceItAnswers) {
  // Says when the switch becomes readable again, relative to the stages and to the role.
  enum class Then : U8 {
    answers,
    answersAsTheStagesEnd,  // Whose end reads the mark before the monitor's next query.
    answersWhileTheStagesRun,
    answersOnTheStandby,
  };
  const struct {
    const char* what;
    // The value that the pad really holds, hidden while the switch reads all ones.
    U32 scratchPad;
    Then then;
    std::vector<Nubo::String> slots;
    bool hasFuse = true;
    // How the firmware behaves once the switch is back; left empty, it answers as usual.
    std::optional<Behaviour> firmware{};
  } cases[] = {
      {"unmarked", 0, Then::answers, {}},
      {"unmarked, as the stages end", 0, Then::answersAsTheStagesEnd, {}},
      {"unmarked, while the stages run", 0, Then::answersWhileTheStagesRun, {}},
      {"marked", 0xBAD1FACE, Then::answers, {"Card0"}},
      {"marked, as the stages end", 0xBAD1FACE, Then::answersAsTheStagesEnd, {"Card0"}},
      {"marked, while the stages run", 0xBAD1FACE, Then::answersWhileTheStagesRun, {"Card0"}},
      {"marked, on the standby", 0xBAD1FACE, Then::answersOnTheStandby, {"Card0"}},
      {"unmarked, on the standby", 0, Then::answersOnTheStandby, {}},
      {"marked, with no fuse to stop a repeat", 0xBAD1FACE, Then::answers, {}, false},
      {"marked, as the stages end, with no fuse to stop a repeat",
       0xBAD1FACE,
       Then::answersAsTheStagesEnd,
       {},
       false},
      {"marked, and no command answered",
       0xBAD1FACE,
       Then::answers,
       {"Card0"},
       true,
       Behaviour::error()},
      {"all ones, and the switch answers", 0xFFFFFFFF, Then::answers, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const bool marked = test.scratchPad == 0xBAD1FACE;
    Card card(Role::StandbySlice);
    auto& database = *card.rig.database;
    card.rig.chassis.cyclesPower = false;
    if (!test.hasFuse) database.createDir("power/fuse")->deleteEntity("config");
    card.bringUp();
    card.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);  // No stages.
    card.loop.runFor(1.0);
    // The slice was a standby until now, so its port is still unbound, and a port found bound
    // later was bound by what follows.
    ASSERT_FALSE(card.port.isBoundTo(card.chip.partition()));
    card.chip.poke<U32>(Gas::scratchPad(0), test.scratchPad);

    // Longer than a command's time-out, so that queries fail meanwhile.
    card.chip.absent = true;
    // With the flag up, the stages are still running when the role changes, so the mark may not be
    // acted on before the flag falls.
    database.switchoverInProgressIs(test.then != Then::answers);
    card.rig.redundancy->modeIs(RedundancyMode::active);
    card.loop.runFor(30.0);
    // The role is lost again before the switch has answered. The mark must still be looked at
    // later, but no port may be bound.
    if (test.then == Then::answersOnTheStandby) {
      card.rig.redundancy->modeIs(RedundancyMode::standby);
      database.switchoverInProgressIs(false);
    }
    EXPECT_EQ(card.logsWith("SWITCHOVER_FAILURE"), 0U);
    // Set before the switch returns, so the first command that reaches it already meets this
    // behaviour.
    if (test.firmware) card.mailbox.behaviourIs(*test.firmware);
    card.chip.absent = false;
    if (test.then == Then::answersAsTheStagesEnd) database.switchoverInProgressIs(false);
    // The answer comes in mid-stage. An unmarked switch gets its port at once, while a marked one
    // keeps it unbound and is not reported until the flag falls.
    if (test.then == Then::answersWhileTheStagesRun) {
      card.loop.runFor(10.0);
      EXPECT_EQ(card.logsWith("SWITCHOVER_FAILURE"), 0U);
      EXPECT_EQ(card.port.isBoundTo(card.chip.partition()), !marked) << "the stages hold no port";
      database.switchoverInProgressIs(false);
    }
    card.loop.runFor(20.0);

    // The unreadable mark is traced once, however many queries failed in those 30 seconds.
    EXPECT_EQ(card.tracesWith("sw0 reads all ones for its switchover mark"), 1U);
    EXPECT_EQ(card.logsWith("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE"), marked ? 1U : 0U);
    EXPECT_EQ(card.rig.chassis.powerCycleRequests(), test.slots);
    // Bound exactly if the mark turned out absent and the slice is still active. A pad that truly
    // holds all ones counts as unmarked.
    EXPECT_EQ(card.port.isBoundTo(card.chip.partition()),
              !marked && test.then != Then::answersOnTheStandby);
  }
}

// Once the switch has answered a command, if only with an error, all ones is what the register
// holds.
TEST(Roles, AMarkThatTrulyReadsAllOnesIsReadAgainOnlyUntilTheSwitchHasAnswered) {
  const struct {
    const char* what;
    Role role;
    // Brings the card into its role after bring-up, so that its monitors run although it may not
    // be active.
    void (*become)(Card&);
  } roles[] = {
      {"the standby that was active", Role::StandbySlice,
       [](Card& c) {
         c.rig.redundancy->modeIs(RedundancyMode::active);
         c.loop.runFor(2.0);
         c.rig.redundancy->modeIs(RedundancyMode::standby);
       }},
      {"a standby without the switchover protocol", Role::StandbySlice,
       [](Card& c) { c.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none); }},
      {"an active slice", Role::ActiveSlice, [](Card&) {}},
  };
  // Any reply shows that the switch is there, so an error, a refusal and a garbled answer must
  // settle the question as well as a good one.
  const struct {
    const char* what;
    std::optional<Behaviour> behaviour;
  } firmwares[] = {
      {"answers", {}},
      {"errs", Behaviour::error()},
      {"refuses", Behaviour::refusing(1)},
      {"garbles", Behaviour::wrong(7)},
  };
  for (const auto& role : roles) {
    for (const auto& firmware : firmwares) {
      SCOPED_TRACE(fmt::format("{}, the firmware {}", role.what, firmware.what));
      Card card(role.role);
      card.rig.chassis.cyclesPower = false;
      card.bringUp();
      role.become(card);
      card.loop.runFor(2.0);
      // The event monitor sends the queries whose answer settles the mark; without it the rest
      // would prove nothing.
      ASSERT_TRUE(card.driver()->evtMonSm());

      // Makes every reading of the pad visible, so that the readings can be counted below.
      Oxel::traceLevelsIs("Tarnwell/07");
      card.traces.clear();
      card.chip.poke<U32>(Gas::scratchPad(0), 0xFFFFFFFF);
      if (firmware.behaviour) card.mailbox.behaviourIs(*firmware.behaviour);
      // Read at this change, before the switch has been asked anything since.
      card.rig.database->switchoverInProgressIs(true);
      card.rig.database->switchoverInProgressIs(false);
      card.loop.runFor(60.0);

      // One reading at the end of the switchover and at most one more after an answer. Over 60
      // seconds, a driver that went on polling would exceed this.
      EXPECT_GE(card.tracesWith("scratch 0xffffffff"), 1U);
      EXPECT_LE(card.tracesWith("scratch 0xffffffff"), 2U);
      EXPECT_EQ(card.tracesWith("sw0 reads all ones for its switchover mark"), 1U);
      EXPECT_THAT(card.rig.chassis.powerCycleRequests(), IsEmpty());
      EXPECT_EQ(card.logsWith("SWITCHOVER_FAILURE"), 0U);
    }
  }
}

// An unanswered query tells nothing of the switch, so the mark stays unknown until one is answered.
TEST(Roles, ASliceThatIsNotActiveLooksAtAnUnknownMarkOnceTheSwitchAnswersAQuery) {
  const struct {
    const char* what;
    void (*become)(Card&);
  } roles[] = {
      {"the standby that was active",
       [](Card& c) {
         c.rig.redundancy->modeIs(RedundancyMode::active);
         c.loop.runFor(2.0);
         c.rig.redundancy->modeIs(RedundancyMode::standby);
       }},
      {"a standby without the switchover protocol",
       [](Card& c) { c.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none); }},
  };
  for (const auto& role : roles) {
    SCOPED_TRACE(role.what);
    Card card(Role::StandbySlice);
    card.rig.chassis.cyclesPower = false;
    card.bringUp();
    role.become(card);
    card.loop.runFor(2.0);
    ASSERT_TRUE(card.driver()->evtMonSm());

    card.chip.poke<U32>(Gas::scratchPad(0), 0xBAD1FACE);
    // The switch vanishes before the switchover ends, so the reading made at that end yields all
    // ones and hides the mark.
    card.chip.absent = true;
    card.rig.database->switchoverInProgressIs(true);
    card.rig.database->switchoverInProgressIs(false);
    card.loop.runFor(30.0);  // Queries time out meanwhile.
    EXPECT_EQ(card.logsWith("SWITCHOVER_FAILURE"), 0U);
    card.chip.absent = false;
    // Once a query is answered the mark is read again, then reported and acted on, although the
    // slice is not active.
    card.loop.runFor(10.0);
    EXPECT_EQ(card.logsWith("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE"), 1U);
    EXPECT_THAT(card.rig.chassis.powerCycleRequests(), ElementsAre("Card0"));
  }
}

TEST(Roles, TheSwitchoverStageEndsWithTheStandbyEvenIfItsDriverWentFirst) {
  for (const bool driverGoesFirst : {false, true}) {
    Card card(Role::StandbySlice);
    card.sw.addDevice("chip", "dsp0");
    card.bringUp();
    const auto first = card.driver()->switchoverSm();
    // A new upstream bridge makes a new driver. The switchover machine of the old one is kept
    // alive by the test, but must be inactive.
    replaceStatus(card, "usp");
    EXPECT_FALSE(first->hasNotificationActive());

    if (driverGoesFirst) card.rig.pciStatusDir->pciDeviceStatusDel("sw0.usp");
    // The stage belongs to the switch and not to the driver, so it is still there when the driver
    // has gone.
    EXPECT_TRUE(card.sw.sm()->stageSm("switchover"));
    card.rig.redundancy->modeIs(RedundancyMode::active);
    // Brings a driver back after the change of role, so that the check below can ask it for a
    // switchover machine, which it must not have.
    if (driverGoesFirst) replaceStatus(card, "usp");
    EXPECT_FALSE(card.sw.sm()->stageSm("switchover"));
    EXPECT_FALSE(card.driver()->switchoverSm());
  }
}

TEST_F(Driver, KeepsItsMonitorsThroughChangesOfRole) {
  sw.addInputPin("present", 3);
  bringUp();
  for (const auto mode : {RedundancyMode::standby, RedundancyMode::active}) {
    // Starting the record anew limits the counts below to this change of role.
    mailbox.recordingIs(true);
    rig.redundancy->modeIs(mode);
    loop.runFor(2.0);
    // Two queries in two seconds is the undisturbed rhythm; a monitor that was restarted or
    // doubled would not keep to it.
    EXPECT_EQ(sent(eventsQuery).size(), 2U);
    EXPECT_THAT(sent(Sim::Mrpc::gpio), ElementsAre(testing::Contains(7)));  // One poll, no set-up.
  }
}

TEST(BadFirmware, DoesNotMakeTheQueueGrowAndIsForgivenWhenItRecovers) {
  for (const auto& behaviour : {Behaviour::stuck(), Behaviour{.status = 3}, Behaviour::wrong(1),
                                Behaviour::wrong(2, 0.1)}) {
    Card card(Role::ActiveSlice, 4);
    Oxel::traceLevelsIs("Tarnwell");
    card.bringUp();
    card.mailbox.behaviourIs(behaviour);
    // The request flips every 7 seconds for 41 rounds and ends on disabled, as 40 is even. The
    // false set during the recovery is therefore a real change.
    for (int i = 0; i < 41; ++i) {
      card.disabledIs(i % 2 == 0);
      card.loop.runFor(7.0);
      // One request for each port's two machines, and the query for events.
      ASSERT_LE(card.driver()->mrpcDriver()->rqs(), 9U);
    }

    // Recovery takes three steps: ordinary behaviour for what comes next, an end to the command in
    // hand, and a status register that reads done.
    card.mailbox.behaviourDel();
    card.mailbox.finish();
    card.chip.poke<U32>(Gas::mrpcStatus, Behaviour::done);
    card.disabledIs(false);
    card.loop.runFor(30.0);
    EXPECT_TRUE(card.port.linkUp());
  }
}

// The sandbox and the sanitizers find what is left behind.
TEST(Lifetimes, AnyPieceMayGoOrBeReplacedAtAnyMoment) {
  const struct {
    const char* what;
    void (*upset)(Card&);
    // Whether the switch must work again afterwards; if not, the agent has to fall silent towards
    // it.
    bool survives;
  } cases[] = {
      {"new upstream bridge", [](Card& c) { replaceStatus(c, "usp"); }, true},
      {"new bridge", [](Card& c) { replaceStatus(c, "dsp0"); }, true},
      {"bridge gone and back",
       [](Card& c) {
         c.rig.pciStatusDir->pciDeviceStatusDel("sw0.dsp0");
         replaceStatus(c, "dsp0");
       },
       true},
      {"new switch",
       [](Card& c) {
         c.rig.msConfigDir->switchConfigIs(Nubo::make<Hardware::Microsemi::SwitchConfig>("sw0"));
       },
       true},
      {"no upstream bridge", [](Card& c) { c.rig.pciStatusDir->pciDeviceStatusDel("sw0.usp"); },
       false},
      {"no switch", [](Card& c) { c.rig.configDir->pcieSwitchConfigDel("sw0"); }, false},
  };
  for (const auto& test : cases) {
    // Between two passes of the loop with the n-th command in flight, and then from inside the
    // handling of a completion, where the port's state is published.
    for (unsigned n = 1; n <= 20; ++n) {
      for (const bool inside : {false, true}) {
        // From inside a completion, just the first three changes of the port's state are tried.
        if (inside && n > 3) continue;
        SCOPED_TRACE(fmt::format("{}, step {}, inside {}", test.what, n, inside));
        Card card(Role::Cell, 2);
        card.sw.addInputPin("present", 3);
        card.sw.addOutputPin("reset", 4);
        card.rig.pinConfig("reset")->valueIs(1);
        // Keeps a command in flight for a while, so that the upset can fall between its start and
        // its completion.
        card.mailbox.behaviourIs(Behaviour::slow(0.01));
        card.rig.launch();
        // Held beyond its replacement, so that the old machine can still be examined and prodded
        // at the end.
        const auto watched = card.machine();
        unsigned changes = 0;
        const auto subscription = watched->portStateChanged().subscriberAdd([&] {
          // Equality with n makes the upset happen once, from within the publication of the n-th
          // change.
          if (inside && ++changes == n) test.upset(card);
        });
        if (!inside) {
          ASSERT_TRUE(card.loop.runUntil([&] { return card.mailbox.commands().size() >= n; }, 2.0));
          test.upset(card);
        }
        card.loop.runFor(7.0);

        card.mailbox.recordingIs(true);
        // Prods the retired machine directly. It must stay inactive, and in the cases that do not
        // survive the mailbox must stay empty.
        watched->handleState();
        card.loop.runFor(2.0);
        EXPECT_FALSE(watched->hasNotificationActive());
        EXPECT_EQ(card.mailbox.commands().empty(), !test.survives);
        EXPECT_EQ(socketAnswers(card), test.survives);
        // A survivor must have brought back the link and the output pin as well, whichever command
        // was interrupted.
        EXPECT_TRUE(!test.survives || (card.port.linkUp() && card.chip.pin(4).value));
      }
    }
  }
}

}  // namespace
}  // namespace Testing
