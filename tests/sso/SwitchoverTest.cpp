// The switchover and its stage, on the whole agent.
#include <filesystem>

#include "Standby.h"
#include "platform/framework/Cell.h"
#include "platform/framework/VyxEmInfo.h"
#include "platform/runtime/Root.h"
#include "platform/trace/Trace.h"
#include "pm853x/EventSummaryMonSm.h"
#include "pm853x/SwitchDriver.h"

namespace Testing {
namespace {

using enum Tarnwell::SSO::SwitchoverSmBase::State;
using Hardware::BarIndex;
using Oxel::System::currentTime;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

/// The function enumerates anew, so that the agent makes its machines again.
void reenumerate(Standby& standby, const Nubo::String& function) {
  const auto name = standby.sw.pciName(function);
  const auto status = Nubo::make<Hardware::PciDeviceStatus>(name);
  // The address is read from the entry that the last line replaces, so it has to be copied first.
  // It is the one thing carried over here.
  status->addressIs(standby.rig.pciStatusDir->pciDeviceStatus(name)->address());
  standby.rig.pciStatusDir->pciDeviceStatusIs(status);
}

TEST(Switchover, TakesTheSwitchOverStepByStep) {
  Standby s;
  // Recording starts before the launch, so a command sent to the switch during the ten idle
  // seconds below would show in the list.
  s.chip.mailbox().recordingIs(true);
  s.launch();
  s.loop.runFor(10.0);
  EXPECT_EQ(s.rig.stageStatus->stageRequest("PCIEAcquired"),
            (Stage::StageRequest{"Tarnwell-1", "PCIEAcquired", 3.0, false}));
  EXPECT_THAT(s.chip.mailbox().commands(), IsEmpty()) << "the ports are the peer's until then";
  EXPECT_FALSE(s.isMarked());

  // With "c" held back the machine stops in WaitForEndpoints instead of running through it. That
  // gives a moment to look at the middle of a switchover: marked, unreported, and with the devices
  // still quiesced.
  s.rig.chassis.withheldIs("sw0.c", true);
  s.startStages();
  ASSERT_TRUE(s.runUntilState(WaitForEndpoints));
  EXPECT_TRUE(s.isMarked());
  EXPECT_THAT(s.reports, IsEmpty());
  for (const auto& [name, device] : s.chip.devices()) {
    EXPECT_TRUE(device.quiesced && !device.dmaRunning) << name;
  }

  s.rig.chassis.withheldIs("sw0.c", false);
  s.runToTheEnd();
  s.expectSoundEnd(true);
  // launch() enters a state in `states` when it differs from the last one, so this is the order of
  // the transitions, however often a state was announced.
  EXPECT_THAT(s.states, ElementsAre(Ready, Started, WaitForPortStatus, WaitForPortMigration,
                                    WaitForEndpoints, Finished));
  EXPECT_THAT(s.reports, SizeIs(1));
  EXPECT_THAT(s.rig.stageStatus->completeStage(), ElementsAre("PCIEAcquired", "PcieConfigurable"));
  // The whole log is compared, so a second notice of the switchover or a failure message breaks
  // the test.
  EXPECT_THAT(s.logs, ElementsAre("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER: sw0 is being switched over "
                                  "to the standby supervisor"));
}

// Six runs: with and without a failure, and with the stage coming at once, during the switchover
// or after it. An undisturbed switchover takes about three quarters of a second, so 0.5 falls
// inside it and 10.0 well past its end.
TEST(Switchover, StartsOnTheHardwareEventAndAnswersTheStageWheneverItComes) {
  for (const bool fails : {false, true}) {
    for (const Nubo::Duration stageDelay : {0.0, 0.5, 10.0}) {
      SCOPED_TRACE(fmt::format("fails {}, stage after {}", fails, stageDelay));
      Standby s;
      // Writes to this register of "b" are lost, which makes the switchover fail after it has
      // begun, not at its start as an earlier mark does.
      if (fails) s.sw.device("b").deafRegisters = {Sim::DeviceRegs::dmaControl};
      s.launch();
      VyxEm::localRedundancyModeIs(Cell::cellId(), "standby");
      EXPECT_EQ(s.states.back(), Ready);
      s.peerFails();
      // No loop runs between the event and this check, so the machine has left Ready within the
      // call.
      EXPECT_EQ(s.states.back(), WaitForPortStatus);
      s.loop.runFor(stageDelay);
      // A switchover that has ended is not reported by itself: even after ten seconds the report
      // waits until the stage asks for it.
      EXPECT_THAT(s.reports, IsEmpty());

      s.startStages();
      s.runToTheEnd();
      s.expectSoundEnd(!fails);
      EXPECT_THAT(s.reports, SizeIs(1));
      // The stage joins the switchover that the hardware's event began; a second start would log
      // this line again.
      EXPECT_EQ(s.logsWith("is being switched over"), 1U);
    }
  }
}

TEST(Switchover, DoesNotStartOverTheMarkOfAnEarlierOne) {
  Standby s;
  s.launch();
  s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
  s.startStages();
  s.runToTheEnd();
  s.expectSoundEnd(false);
  // Started is missing from the list: the mark is looked at before the switchover is announced,
  // and the failure leads straight out of Ready.
  EXPECT_THAT(s.states, ElementsAre(Ready, Failed));
  EXPECT_THAT(s.reports, SizeIs(1));
  EXPECT_EQ(s.logsWith("is being switched over"), 0U);
}

TEST(Switchover, TouchesNoDeviceUntilEveryPortIsKnownToBeThePeers) {
  Standby s;
  // One failed answer out of four is enough. The questions about dsp0 and dsp1 came before it, yet
  // "a" and "b" behind them are left alone as well.
  s.chip.mailbox().behaviourIs(Sim::Behaviour::error(), Sim::nth(3));  // The question about dsp2.
  s.launch();
  s.startStages();
  s.loop.runFor(4.0);
  EXPECT_EQ(s.states.back(), WaitForPortStatus);
  EXPECT_THAT(s.chip.ntb().operations(), IsEmpty());
}

TEST(Switchover, WaitsForTheBarOfEachEndpoint) {
  Standby s;
  s.rig.chassis.withheldIs("sw0.c", true);
  s.launch();
  s.startStages();
  ASSERT_TRUE(s.runUntilState(WaitForEndpoints));
  // The entry is made by name and then replaced, so the BARs below go to an object that came
  // second. A machine that held on to the first would wait in vain.
  s.rig.pciStatusDir->pciDeviceStatusIs("sw0.c");
  const auto replacement = Nubo::make<Hardware::PciDeviceStatus>("sw0.c");
  s.rig.pciStatusDir->pciDeviceStatusIs(replacement);
  // addSwitch() gives "c" the BAR index 2, so BAR 0 must not end the wait. BAR 2 ends it within
  // the call that adds it, as no loop runs before the last check.
  replacement->barIs(BarIndex(0));
  s.loop.runFor(1.0);
  EXPECT_EQ(s.states.back(), WaitForEndpoints);
  replacement->barIs(BarIndex(2));
  EXPECT_EQ(s.states.back(), Finished);
}

TEST(Switchover, GivesUpOnAnEndpointThirtySecondsAfterTheDmaAbort) {
  Standby s;
  s.sw.port("dsp1").bindTime = 5.0;  // The time of the move counts.
  s.rig.chassis.withheldIs("sw0.b", true);
  s.launch();
  s.startStages();
  ASSERT_TRUE(s.runUntilState(WaitForPortMigration));
  // The thirty seconds run from here. Were the clock started anew on entering WaitForEndpoints,
  // the report would come later by the whole move of dsp1, far outside the tolerance of a
  // millisecond.
  const Seconds aborted = currentTime();
  s.runToTheEnd();
  s.expectSoundEnd(false);
  EXPECT_THAT(s.reports, ElementsAre(DoubleNear(aborted + 30.0, 0.001)));
  EXPECT_TRUE(s.sw.device("a").quiesced) << "no plug-in is released";
}

TEST(Switchover, FinishingStopsTheClockOfTheEndpointWait) {
  Standby s;
  Oxel::traceLevelsIs("Tarnwell::SSO/7");
  s.launch();
  s.peerFails();  // Without the stages, so that the agent stays the standby and keeps the machine.
  ASSERT_TRUE(s.runUntilState(Finished));
  const auto machine = s.stage()->switchoverSm();
  // What the machine traces when its time runs out, in whatever state it is.
  const auto expiries = [&] { return std::ranges::count(s.traces, "sw0 state Finished"); };
  // The later count is compared with this one and not with zero: lines traced on the way to the
  // end do not matter, one more afterwards does.
  const auto tracedAtTheEnd = expiries();
  const auto logs = s.logs;

  // Three times the thirty seconds of the endpoint wait, so a clock left running would have
  // expired by then.
  s.loop.runFor(90.0);
  // Had the stage been given a new machine meanwhile, the silence would say nothing about the
  // clock of the old one.
  ASSERT_EQ(s.stage()->switchoverSm(), machine);
  EXPECT_EQ(expiries(), tracedAtTheEnd);
  EXPECT_EQ(s.states.back(), Finished);
  EXPECT_EQ(s.logs, logs);
  EXPECT_FALSE(s.isMarked());
}

TEST(Switchover, OutlastsItsTimerWhileThePortsMove) {
  Standby s;
  // The bind time counts twice in a move, once for the unbind and once for the bind: in the stage
  // table below, 2.9 makes a switchover of about six seconds. At 20.0 the move takes some forty,
  // more than the thirty of the endpoint wait.
  s.sw.port("dsp1").bindTime = 20.0;
  s.switchOver();
  s.expectSoundEnd(true);
}

TEST(Switchover, LeavesAWaitThatCannotEndToTheStageDeadline) {
  const std::vector<Mishap> mishaps{
      {"no port to watch",
       [](Standby& s) {
         // These are the bridges with a device behind them. dsp3 has none, and the switchover does
         // not wait for it.
         for (const char* bridge : {"dsp0", "dsp1", "dsp2"}) {
           s.rig.chassis.withheldIs(s.sw.pciName(bridge), true);
         }
       }},
      {"a port that never moves", [](Standby& s) { s.sw.port("dsp2").bindTime = Oxel::never; }},
      {"no firmware", [](Standby& s) { s.chip.mailbox().behaviourIs(Sim::Behaviour::stuck()); }},
  };
  for (const auto& mishap : mishaps) {
    SCOPED_TRACE(mishap.name);
    Standby s;
    mishap.happen(s);
    s.switchOver();
    s.expectSoundEnd(false);
    // timedOut tells these cases from a switchover that fails by itself: the stage was ended by
    // its deadline, not by an answer from the switch. The card is marked and power-cycled all the
    // same, as expectSoundEnd(false) checks.
    EXPECT_EQ(s.progress(), Stage::Progress::timedOut);
  }
}

TEST(Switchover, FinishesTheMoveOfAPortWithoutADeviceOnceActive) {
  Standby s;
  s.sw.port("dsp3").bindTime = 2.0;
  s.launch();
  s.peerFails();
  s.loop.runFor(10.0);
  ASSERT_EQ(s.states.back(), Finished);
  // The peer has lost the port and this slice has not bound it, even after ten seconds: the
  // switchover ended half-way through it. Turning active has to complete the move, for
  // expectSoundEnd(true) wants all four ports local.
  ASSERT_FALSE(s.sw.port("dsp3").isBound());
  s.startStages();
  s.runToTheEnd();
  s.expectSoundEnd(true);
}

TEST(Switchover, BindsASwitchThatCameTooLateForTheStageOnceActive) {
  Standby s;
  // At 2.9 the switchover of the first switch takes about six seconds. So the stage is still
  // running when the late switch appears after one second, and when its port is looked at after
  // three.
  s.sw.port("dsp0").bindTime = 2.9;  // Keeps the stage open.
  auto& late = s.addSwitch();
  s.rig.chassis.withheldIs(late.pciName("usp"), true);
  s.launch();
  s.startStages();
  s.loop.runFor(1.0);
  s.rig.chassis.withheldIs(late.pciName("usp"), false);
  s.loop.runFor(2.0);
  EXPECT_TRUE(late.port("dsp0").isBoundTo(Standby::peer));

  s.runToTheEnd();
  s.expectSoundEnd(true);
  EXPECT_TRUE(late.port("dsp0").isBoundTo(Standby::local));
  EXPECT_TRUE(late.port("dsp3").isBoundTo(Standby::local));
}

TEST(Switchover, AStandbyThatTurnsActiveWithoutStagesBindsItsPortsOrHasThemPowerCycled) {
  for (const bool marked : {false, true}) {
    Standby s;
    s.launch();
    s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
    s.loop.runFor(10.0);
    EXPECT_TRUE(s.sw.port("dsp0").isBoundTo(Standby::peer));  // Which is still at work.

    // Written just before the role changes, so that it is the turn to active that finds it.
    if (marked) s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
    s.rig.redundancy->modeIs(Redundancy::RedundancyMode::active);
    s.loop.runFor(10.0);
    EXPECT_EQ(s.logsWith("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE"), marked ? 1U : 0U);
    // A marked switch keeps its ports with the peer, since the power cycle is to settle it. The
    // simulated chassis merely notes the request here, so the binding can still be looked at.
    EXPECT_TRUE(s.sw.port("dsp0").isBoundTo(marked ? Standby::peer : Standby::local));
  }
}

// A standby that has held another role keeps the event monitor of that role. Whatever looks at the
// mark while the switchover runs, the mark is the switchover's own; what it leaves is looked at
// once the switchover has ended, and so is the mark of an earlier one.
TEST(Switchover, TakesNoMarkOfItsOwnForThatOfAnEarlierOne) {
  using Redundancy::RedundancyMode;
  using Redundancy::RedundancyProtocol;
  const struct {
    const char* what;
    // Two ways out of the standby role and back. After either one the driver must have an event
    // monitor, which is asserted below before the switchover starts.
    void (*leave)(AgentRig&);
    void (*comeBack)(AgentRig&);
  } roles[] = {
      {"was active", [](AgentRig& r) { r.redundancy->modeIs(RedundancyMode::active); },
       [](AgentRig& r) { r.redundancy->modeIs(RedundancyMode::standby); }},
      {"had the protocol off",
       [](AgentRig& r) { r.redundancy->protocolIs(RedundancyProtocol::none); },
       [](AgentRig& r) { r.redundancy->protocolIs(RedundancyProtocol::sso); }},
  };
  // The flag rises and falls with no time between, so that the change itself makes the driver look
  // at the mark, and not a query of the monitor that happens to end.
  const auto flagChanges = [](Standby& s) {
    s.rig.database->switchoverInProgressIs(true);
    s.rig.database->switchoverInProgressIs(false);
  };
  const auto protocolOff = [](Standby& s) {
    s.rig.redundancy->protocolIs(RedundancyProtocol::none);
  };
  const struct {
    const char* what;
    bool earlierMark;
    // Null in the row with the earlier mark, whose run is over before the midway point and so does
    // not call it.
    void (*midway)(Standby&);  // As the switchover waits for an endpoint.
    bool endpointComes;
    bool away = false;  // From the midway event for five seconds.
  } cases[] = {
      {"the monitor's queries end", false, [](Standby&) {}, true},
      {"the stages' flag changes", false, flagChanges, true},
      {"the stages' flag changes, and the endpoint never comes", false, flagChanges, false},
      {"the protocol goes off", false, protocolOff, true},
      {"the protocol goes off while the switch is away", false, protocolOff, true, true},
      {"an earlier mark is found", true, nullptr, true},
  };
  for (const auto& role : roles) {
    for (const bool settledFirst : {false, true}) {
      for (const auto& test : cases) {
        SCOPED_TRACE(fmt::format("{}, {}, then {}", role.what,
                                 settledFirst ? "the mark read since" : "the mark unknown",
                                 test.what));
        Standby s;
        s.launch();
        s.loop.runFor(1.0);
        // Away while the slice is active, so that the peer's ports stay the peer's, and at a change
        // of the stages' flag: the mark reads all ones from then on.
        s.chip.absent = true;
        role.leave(s.rig);
        s.rig.database->switchoverInProgressIs(true);
        s.rig.database->switchoverInProgressIs(false);
        s.loop.runFor(3.0);
        // The switch answers again before the role returns, so from here on the mark can be read,
        // but it stays unknown until something does read it.
        s.chip.absent = false;
        role.comeBack(s.rig);
        ASSERT_TRUE(
            s.loop.runUntil([&] { return s.stage() != nullptr; }, 1.0));  // The peer's mount.
        ASSERT_TRUE(
            Nubo::as<Tarnwell::PM853x::SwitchDriver>(s.sw.sm()->switchDriver())->evtMonSm());

        if (settledFirst) s.loop.runFor(2.0);  // The monitor's queries are answered.
        // Kept in a local pointer, because the machine is still asked for its state after the
        // protocol has gone off and the agent has let go of it.
        const auto machine = s.stage()->switchoverSm();
        ASSERT_TRUE(machine);
        // In the settled runs the driver has read the mark as clear before this write; in the
        // others it last read all ones. Either way the switchover looks for itself as it starts,
        // and fails within the call.
        if (test.earlierMark) s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
        s.rig.chassis.withheldIs("sw0.c", true);
        s.peerFails();
        if (test.earlierMark) {
          EXPECT_EQ(machine->state(), Failed);
          EXPECT_THAT(s.rig.chassis.powerCycleRequests(), ElementsAre("Card0"));
          EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 1U);
          continue;
        }

        ASSERT_TRUE(s.loop.runUntil([&] { return machine->state() == WaitForEndpoints; }, 10.0));
        s.chip.absent = test.away;
        test.midway(s);
        // Asked right after the event, and of the machine, not of the table: once the agent has
        // dropped the switchover, nothing listens to the machine any more. Turning the protocol
        // off does that.
        const bool dropped = !machine->hasNotificationActive();
        s.loop.runFor(5.0);  // Some queries of the monitor end meanwhile.
        // A dropped switchover leaves its mark to be judged, and one request follows, unless the
        // switch is away and the mark cannot be read yet. One that still runs must not have the
        // card power-cycled for its own mark.
        EXPECT_THAT(s.rig.chassis.powerCycleRequests(), SizeIs(dropped && !test.away ? 1 : 0));
        s.chip.absent = false;
        if (test.endpointComes) s.rig.chassis.withheldIs("sw0.c", false);
        // With the five seconds above this makes 35, enough for the thirty of the endpoint wait to
        // run out in the row where "c" never comes.
        s.loop.runFor(30.0);

        // Two rows as examples: if the flag changes and "c" comes, the switchover finishes, with
        // no request and no mark. If the protocol goes off, "c" comes too late for a dropped
        // switchover: one request, and the mark stays.
        const bool finished = test.endpointComes && !dropped;
        EXPECT_EQ(machine->state() == Finished, finished);
        EXPECT_THAT(s.rig.chassis.powerCycleRequests(), SizeIs(finished ? 0 : 1));
        EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), finished ? 0U : 1U);
        EXPECT_EQ(s.isMarked(), !finished);
        if (!finished) continue;
        // dsp3 is left out: it has no device to wait for, and the slice has not turned active,
        // which is what would complete its move.
        for (const char* bridge : {"dsp0", "dsp1", "dsp2"}) {
          EXPECT_TRUE(s.sw.port(bridge).isBoundTo(Standby::local)) << bridge;
        }
      }
    }
  }
}

// A stage left by a driver that has gone would start a switchover that no driver follows: one in
// which the ports never move, and whose mark has the card power-cycled. Without a stage the switch
// is taken as one that came too late for it.
TEST(Switchover, IsOnlyEverOneThatTheDriverFollows) {
  Standby s;
  s.launch();
  // Between the two roles the agent keeps what it knew of the peer, until the protocol changes.
  s.rig.redundancy->modeIs(Redundancy::RedundancyMode::unknown);
  // Kept so that the same status can come back below, and the driver with it.
  const auto upstream = s.rig.pciStatusDir->pciDeviceStatus("sw0.usp");
  s.rig.pciStatusDir->pciDeviceStatusDel("sw0.usp");
  ASSERT_TRUE(s.stage());
  // The protocol has to change while the driver is away. That is when the stage that outlived the
  // driver must go, so that the returning driver does not meet it.
  s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
  s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
  s.rig.pciStatusDir->pciDeviceStatusIs(upstream);
  s.loop.runFor(1.0);
  EXPECT_FALSE(s.stage());

  s.startStages();
  s.runToTheEnd();
  // With no stage no switchover has run, hence no mark and no power cycle. The ports come over
  // because the slice turns active.
  EXPECT_FALSE(s.isMarked());
  EXPECT_THAT(s.rig.chassis.powerCycleRequests(), IsEmpty());
  for (const char* bridge : {"dsp0", "dsp1", "dsp2", "dsp3"}) {
    EXPECT_TRUE(s.sw.port(bridge).isBoundTo(Standby::local)) << bridge;
  }
}

TEST(Switchover, DumpsTheHotSwapRegistersOfForwardingChipsBeforeAndAfterTheAbort) {
  Standby s;
  Oxel::traceLevelsIs("Tarnwell::SSO/7");
  s.switchOver();
  // "a" is the one device that addSwitch() makes a forwarding chip. Ten lines are two rounds of
  // five, one on each side of the abort, and the single register checked next shows up twice
  // accordingly.
  EXPECT_EQ(s.tracesWith(" name PAXB_0_"), 10U);
  EXPECT_EQ(s.tracesWith("pciDeviceName sw0.a name PAXB_0_PAXB_HOTSWAP_STAT offset 0x32cf58 value "
                         "0x32cf58"),
            2U);
}

TEST(Switchover, NothingOfARemovedSwitchLivesOn) {
  for (const auto state : {Ready, WaitForPortStatus, WaitForPortMigration, WaitForEndpoints}) {
    SCOPED_TRACE(stringValue(state));
    Standby s;
    // Needed for WaitForEndpoints, which the machine would otherwise leave before the switch could
    // be removed in it.
    s.rig.chassis.withheldIs("sw0.c", true);
    // Counted before the launch, so whatever the agent opens for the switch, at its start or
    // during the switchover, has to be closed again by the removal.
    const auto descriptors = Sandbox::openDescriptors();
    s.launch();
    if (state != Ready) s.peerFails();
    ASSERT_TRUE(s.runUntilState(state));

    s.rig.msConfigDir->switchConfigDel("sw0");
    EXPECT_TRUE(std::filesystem::is_empty(Nubo::underRoot("/var/run/switchtec")));
    EXPECT_EQ(Sandbox::openDescriptors(), descriptors);
    EXPECT_FALSE(Brockle::DefaultPluginLoader().context);

    // Recording begins after the removal, so the commands of the switchover itself do not count.
    // The event and the endpoint that follow would both drive a machine that was still alive.
    s.chip.mailbox().recordingIs(true);
    s.peerFails();
    s.rig.chassis.withheldIs("sw0.c", false);
    s.loop.runFor(10.0);
    EXPECT_THAT(s.chip.mailbox().commands(), IsEmpty());
    EXPECT_EQ(s.states.back(), state);
  }
}

TEST(Switchover, TheBindingMachineOfARemovedBridgeStops) {
  Standby s;
  s.launch();
  s.peerFails();
  s.loop.runFor(0.2);  // Between the unbind and the bind.
  ASSERT_EQ(s.states.back(), WaitForPortMigration);
  s.rig.pciStatusDir->pciDeviceStatusDel("sw0.dsp1");
  // dsp1 has left the peer, and no machine may bind it now that its bridge is gone, while dsp0 has
  // to complete its move undisturbed.
  s.loop.runFor(10.0);
  EXPECT_TRUE(s.sw.port("dsp0").isBoundTo(Standby::local));
  EXPECT_FALSE(s.sw.port("dsp1").isBound());
}

// The stage outlives the driver, and the devices have moved: only the mark is left to whoever
// drives the switch next.
TEST(Switchover, FinishesThoughItsDriverGoesWhileItWaitsForAnEndpoint) {
  Standby s;
  s.rig.chassis.withheldIs("sw0.c", true);
  s.launch();
  s.peerFails();
  ASSERT_TRUE(s.runUntilState(WaitForEndpoints));
  s.rig.pciStatusDir->pciDeviceStatusDel("sw0.usp");
  // The machine of the switch remains, though without a driver. The stage is reached through it,
  // and so the switchover can go on.
  ASSERT_FALSE(s.sw.sm()->switchDriver());
  s.rig.chassis.withheldIs("sw0.c", false);
  EXPECT_TRUE(s.runUntilState(Finished));
  for (const auto& [name, device] : s.chip.devices()) {
    EXPECT_TRUE(device.dmaRunning && !device.quiesced) << name;
  }
}

TEST(Switchover, EndsSoundlyWhateverTheDatabaseDoesMeanwhile) {
  const std::vector<Mishap> mishaps{
      {"bridge replaced", [](Standby& s) { reenumerate(s, "dsp1"); }},
      {"driver replaced", [](Standby& s) { reenumerate(s, "usp"); }},
      {"bridge gone", [](Standby& s) { s.rig.pciStatusDir->pciDeviceStatusDel("sw0.dsp1"); }},
      {"BAR index 6", [](Standby& s) { s.sw.config->nonTransparentDevice("a")->barIndexIs(6); }},
      {"peer status gone", [](Standby& s) { s.rig.peerPciStatusDir->pciDeviceStatusDel("sw0.a"); }},
      {"mode unknown",
       [](Standby& s) { s.rig.redundancy->modeIs(Redundancy::RedundancyMode::unknown); }},
  };
  for (const auto& mishap : mishaps) {
    // Each mishap strikes in each of the three waiting states, which makes 18 runs. "a" is
    // withheld until the mishap has happened, so that the last of these states lasts long enough.
    for (const auto state : {WaitForPortStatus, WaitForPortMigration, WaitForEndpoints}) {
      SCOPED_TRACE(fmt::format("{} in {}", mishap.name, state));
      Standby s;
      s.rig.chassis.withheldIs("sw0.a", true);
      s.launch();
      s.peerFails();
      s.startStages();
      ASSERT_TRUE(s.runUntilState(state));
      mishap.happen(s);
      s.rig.chassis.withheldIs("sw0.a", false);
      s.runToTheEnd();
      // The state reached decides which checks apply. Either ending passes, as long as ports,
      // devices, mark, request and report all agree with it.
      s.expectSoundEnd(s.states.back() == Finished);
    }
  }
}

TEST(Stage, IsReportedOnceWhenTheLastSwitchIsDone) {
  struct Case {
    const char* name;
    std::function<void(Standby&, RigSwitch& other)> beforeLaunch;
    std::function<void(Standby&, RigSwitch& other)> afterTwoSeconds;
    // Counted from the start of the stages, not from the launch.
    Nubo::Duration reportedAfter;
  };
  // A switch takes three quarters of a second; a slow one, six.
  const auto nothing = [](Standby&, RigSwitch&) {};
  const auto otherIsSlow = [](Standby&, RigSwitch& other) { other.port("dsp0").bindTime = 2.9; };
  const auto firstIsSlow = [](Standby& s, RigSwitch&) { s.sw.port("dsp0").bindTime = 2.9; };
  // Applied before the launch, so that the agent already meets a switch that cannot take part.
  // Such a switch counts as done: with two of them the stage is reported at once, with one it is
  // reported when the other is through.
  const auto refuse = [](Sim::Switch& chip) { chip.poke<U8>(Sim::Gas::ntbInfo + 1, 0xFF); };
  const std::vector<Case> cases{
      {"the second is slow", otherIsSlow, nothing, 6.0},
      {"the first is slow", firstIsSlow, nothing, 6.0},
      {"the first cannot take part", [&](Standby& s, RigSwitch&) { refuse(s.chip); }, nothing,
       0.75},
      {"neither can",
       [&](Standby& s, RigSwitch& other) {
         refuse(s.chip);
         refuse(other.chip());
       },
       nothing, 0.0},
      {"the first fails at once",
       [](Standby& s, RigSwitch&) { s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark); },
       nothing, 0.75},
      {"the slow one is removed", otherIsSlow,
       [](Standby& s, RigSwitch& other) { s.rig.msConfigDir->switchConfigDel(other.name); }, 2.0},
      {"the quick one is removed", firstIsSlow,
       [](Standby& s, RigSwitch& other) { s.rig.msConfigDir->switchConfigDel(other.name); }, 6.0},
      {"the slow one is replaced", firstIsSlow,
       [](Standby& s, RigSwitch&) { reenumerate(s, "usp"); }, 2.0},
      {"the quick one is replaced", otherIsSlow,
       [](Standby& s, RigSwitch&) { reenumerate(s, "usp"); }, 6.0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Standby s;
    auto& other = s.addSwitch();
    test.beforeLaunch(s, other);
    s.launch();
    const Seconds start = currentTime();
    s.startStages();
    s.loop.runFor(2.0);
    test.afterTwoSeconds(s, other);
    s.runToTheEnd();
    // Exactly one report, at the time when the last switch still counted is done. If the slow one
    // is removed after two seconds, the quick one was through at 0.75, so the report comes at 2.0.
    // If the quick one is removed instead, the slow one still sets the time, 6.0.
    EXPECT_THAT(s.reports, ElementsAre(DoubleNear(start + test.reportedAfter, 0.1)));
  }
}

TEST(Stage, IsNotReportedForARepeatOrByAnAgentThatEnds) {
  Standby s;
  // The second switch never gets through, so the stage stays open for the whole test.
  s.addSwitch().port("dsp0").bindTime = Oxel::never;
  s.launch();
  // The first switch finishes during these repeats. However often it is asked, its answers must
  // not stand in for the one that the second switch owes.
  for (int repeat = 0; repeat < 3; ++repeat) {
    s.rig.agent()->doStage("switchover", "PCIEAcquired");
    s.loop.runFor(0.5);
  }
  EXPECT_EQ(s.states.back(), Finished);
  // Ending the agent takes both switches away while the stage is open. Unlike the removal of a
  // single switch, that must not pass for the stage's completion.
  s.rig.framework.stop();
  EXPECT_THAT(s.reports, IsEmpty());
}

TEST(Stage, AnswersARepeatAndTheLaterStageAsItsStateAllows) {
  using Reactor = Tarnwell::SSO::StageSm::State;
  struct Case {
    const char* name;
    std::function<void(Standby&)> beforeLaunch;
    std::function<void(Standby&)> afterLaunch;
    // The reactor's state is listed apart from the switchover's because they can differ: for a
    // switch that cannot take part the reactor is Failed while its switchover is still Ready.
    Reactor reactor;
    Tarnwell::SSO::SwitchoverSmBase::State switchover;
    std::size_t reported;  // Reports of "PCIEAcquired" by then.
  };
  const auto nothing = [](Standby&) {};
  // Asks for this one stage directly, so that the later stages do not follow and turn the slice
  // active. Five seconds let an undisturbed switchover finish, but are too short for the endpoint
  // wait to run out.
  const auto ask = [](Standby& s) {
    s.rig.agent()->doStage("switchover", "PCIEAcquired");
    s.loop.runFor(5.0);
  };
  const auto mark = [](Standby& s) { s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark); };
  const auto withhold = [](Standby& s) { s.rig.chassis.withheldIs("sw0.c", true); };
  const auto refuse = [](Standby& s) { s.chip.poke<U8>(Sim::Gas::ntbInfo + 1, 0xFF); };
  const std::vector<Case> cases{
      {"before the stage", nothing, nothing, Reactor::Ready, Ready, 0},
      {"while the switchover runs", withhold, ask, Reactor::WaitForPcieAcquired, WaitForEndpoints,
       0},
      {"after it finished", nothing, ask, Reactor::Finished, Finished, 1},
      {"after it failed at its start", mark, ask, Reactor::Failed, Failed, 1},
      {"after it failed on the hardware's event, before the stage", mark,
       [&](Standby& s) {
         // The switchover has failed before the stage is asked for. The outcome has to be kept and
         // still give one report when the question comes.
         s.peerFails();
         ask(s);
       },
       Reactor::Failed, Failed, 1},
      {"after it gave up on an endpoint", withhold,
       [&](Standby& s) {
         ask(s);
         // Together with the five seconds in `ask` this passes the thirty after which the wait for
         // "c" is given up.
         s.loop.runFor(30.0);
       },
       Reactor::Failed, Failed, 1},
      {"for a switch that cannot take part", refuse, nothing, Reactor::Failed, Ready, 0},
      {"for a switch that cannot take part, after the stage", refuse, ask, Reactor::Failed, Ready,
       1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Standby s;
    test.beforeLaunch(s);
    s.launch();
    test.afterLaunch(s);
    const auto stage = s.stage();
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->state(), test.reactor);
    EXPECT_EQ(s.states.back(), test.switchover);
    EXPECT_EQ(s.reports.size(), test.reported);

    // A list of its own, since `reports` takes in "PCIEAcquired" alone and would miss the later
    // stage.
    std::vector<Nubo::String> completed;
    const auto subscription =
        s.rig.framework.switchover()->helper()->stageCompleted().subscriberAdd(
            [&](const Nubo::String& name) { completed.push_back(name); });
    // The later stage is answered within the call in whatever state the reactor is, even while the
    // switchover still runs, and leaves that state as it was.
    s.rig.agent()->doStage("switchover", "PcieConfigurable");
    EXPECT_THAT(completed, ElementsAre("PcieConfigurable"));
    EXPECT_EQ(stage->state(), test.reactor);
    if (test.reactor == Reactor::Ready) continue;  // Where the stage would start the switchover.

    // A failed reactor answers every time, and at once; the others answer once, when done.
    completed.clear();
    s.rig.agent()->doStage("switchover", "PCIEAcquired");
    if (test.reactor == Reactor::Failed) {
      EXPECT_THAT(completed, ElementsAre("PCIEAcquired"));
    } else {
      // For a running switchover the answer is still to come; for a finished one it was given
      // before, and a repeat brings no second one.
      EXPECT_THAT(completed, IsEmpty());
    }
    EXPECT_EQ(stage->state(), test.reactor);
  }
}

TEST(Stage, RunsWithoutAnAgentStatus) {
  Standby s;
  // Removed before switchOver() launches the agent, so the agent never finds its own entry. The
  // stage must still be reported, and count as complete and not as timed out.
  s.rig.database->getEntity<Oxel::Dir>("cell/1/stageAgentStatus/switchover")
      ->deleteEntity("Tarnwell-1");
  s.switchOver();
  s.expectSoundEnd(true);
  EXPECT_EQ(s.progress(), Stage::Progress::complete);
}

}  // namespace
}  // namespace Testing
