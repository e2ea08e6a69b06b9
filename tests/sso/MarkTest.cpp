// The mark that a switchover leaves in the switch as it ends.
#include "Standby.h"
#include "platform/framework/Cell.h"
#include "platform/framework/VyxEmInfo.h"
#include "platform/trace/Trace.h"
#include "pm853x/EventSummaryMonSm.h"
#include "pm853x/SwitchDriver.h"

namespace Testing {
namespace {

using enum Tarnwell::SSO::SwitchoverSmBase::State;
using testing::ElementsAre;
using testing::IsEmpty;
namespace SsoPlugin = Tarnwell::SsoPlugin;

/// Passes every call on to the simulated devices' own plug-in, and runs `then` once the last
/// device has been released: the moment at which the switchover clears its mark.
class LastRelease : public SsoPlugin::DriverFactory {
 public:
  LastRelease(Nubo::Ptr<SsoPlugin::DriverFactory> inner, std::function<void()> then)
      : inner_(std::move(inner)), then_(std::move(then)) {}

 private:
  struct Driver : SsoPlugin::NtdDriver {
    Driver(Nubo::Ptr<SsoPlugin::NtdDriver> inner, std::function<void()> then)
        : NtdDriver(inner->ntd()), inner_(std::move(inner)), then_(std::move(then)) {}
    bool acquire(const Nubo::Ptr<Fru::HamImpl>& registers) override {
      return inner_->acquire(registers);
    }
    bool release(const Nubo::Ptr<Fru::HamImpl>& registers) override {
      const bool ok = inner_->release(registers);
      if (ntd()->name() == "c") then_();
      return ok;
    }
    Nubo::Ptr<SsoPlugin::NtdDriver> inner_;
    std::function<void()> then_;
  };

  Nubo::Ptr<SsoPlugin::NtdDriver> makeDriver(const SsoPlugin::NtdPtr& ntd) override {
    return Nubo::make<Driver>(inner_->makeDriver(ntd), then_);
  }

  Nubo::Ptr<SsoPlugin::DriverFactory> inner_;
  std::function<void()> then_;
};

void atTheLastRelease(std::function<void()> then) {
  Probe::ssoHook = [then = std::move(then)](auto& context) {
    const auto generic = Inventory::NonTransparentDeviceType::generic;
    context.factoryIs(generic, Nubo::make<LastRelease>(context.factory(generic), then));
  };
}

/// The current switchover of the first switch.
SwitchoverState stateOf(const Standby& s) {
  const auto stage = s.stage();
  return stage && stage->switchoverSm() ? stage->switchoverSm()->state() : Ready;
}

/// What an active slice ends with: no port left to nobody.
void expectEveryPortLocal(const Standby& s) {
  for (const char* bridge : {"dsp0", "dsp1", "dsp2", "dsp3"}) {
    EXPECT_TRUE(s.sw.port(bridge).isBoundTo(Standby::local)) << bridge;
  }
}

void changeTheStagesFlag(Standby& s) {
  s.rig.database->switchoverInProgressIs(true);
  s.rig.database->switchoverInProgressIs(false);
}

/// The slice keeps the event monitor of its time without the protocol, and gets a new stage.
void turnTheProtocolOffAndOn(Standby& s) {
  s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
  s.loop.runFor(2.0);
  s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
  ASSERT_TRUE(s.loop.runUntil([&] { return s.stage() != nullptr; }, 1.0));  // The peer's mount.
}

/// Notes where the first read of the mark after the switchover's end comes: whether the stages'
/// flag is still set then, and whether the slice has turned active. Until it goes, it hears every
/// trace in place of the sandbox.
class FirstReadAfterTheEnd {
 public:
  FirstReadAfterTheEnd(Standby& s, const Tarnwell::SSO::SwitchoverSmBase* machine) : s_(s) {
    Oxel::traceSinkIs([this, machine](const Oxel::TraceLine& line) {
      s_.traces.push_back(line.text);
      if (flagSetAndActive || machine->state() != Finished ||
          line.text.find("scratch 0x") == Nubo::String::npos) {
        return;
      }
      flagSetAndActive = {s_.rig.database->switchoverInProgress(),
                          s_.rig.redundancy->mode() == Redundancy::RedundancyMode::active};
    });
  }
  FirstReadAfterTheEnd(const FirstReadAfterTheEnd&) = delete;
  FirstReadAfterTheEnd& operator=(const FirstReadAfterTheEnd&) = delete;
  ~FirstReadAfterTheEnd() { s_.keepTraces(); }

  std::optional<std::pair<bool, bool>> flagSetAndActive;

 private:
  Standby& s_;
};

// The switch is away as the switchover clears its mark, or loses the write: the switchover has
// finished all the same, and the devices have moved. The mark that the switch still holds is the
// switchover's own, which its driver clears once it can.
TEST(Mark, OfASwitchoverThatHasFinishedIsClearedThoughTheSwitchMissedTheClear) {
  // Until when the switch still holds the mark: only while it is away, for it took the clear
  // unseen; the first read after the switchover's end; the first read that the switch answers; or
  // a look after it has heard again.
  enum class Left : U8 { never, whileAway, untilTheEnd, untilAnsweredRead, untilNextLook };
  const struct {
    const char* what;
    void (*happen)(Sim::Switch&);
    Left left;
  } mishaps[] = {
      {"is away", [](Sim::Switch& chip) { chip.absent = true; }, Left::untilAnsweredRead},
      // Or it was reset meanwhile: either way it reads 0 once it is back, and the driver owes it
      // nothing from then on.
      {"is away, though it takes the clear",
       [](Sim::Switch& chip) {
         chip.absent = true;
         chip.poke<U32>(Sim::Gas::scratchPad(0), 0);
       },
       Left::whileAway},
      {"loses every write",
       [](Sim::Switch& chip) { chip.deafRegisters = {Sim::Gas::scratchPad(0)}; },
       Left::untilNextLook},
      {"loses the first clear",
       [](Sim::Switch& chip) { chip.lostWrites[Sim::Gas::scratchPad(0)] = 1; }, Left::never},
      {"loses both of the switchover's clears",
       [](Sim::Switch& chip) { chip.lostWrites[Sim::Gas::scratchPad(0)] = 2; }, Left::untilTheEnd},
  };
  const struct {
    const char* what;
    void (*before)(Standby&);
    bool hasMonitor;
  } roles[] = {
      {"a standby all along", [](Standby&) {}, false},
      {"a standby that had the protocol off", turnTheProtocolOffAndOn, true},
  };
  const struct {
    const char* what;
    bool event;   // The hardware's "active" event.
    bool stages;  // Begun at once after the event, if there is one, so while its switchover runs.
  } starts[] = {
      {"on the hardware's event", true, false},
      {"with the stages", false, true},
      {"on the hardware's event, with the stages begun meanwhile", true, true},
  };
  for (const auto& mishap : mishaps) {
    for (const auto& role : roles) {
      for (const auto& start : starts) {
        SCOPED_TRACE(fmt::format("the switch {}, {}, {}", mishap.what, role.what, start.what));
        const bool stages = start.stages;
        Standby s;
        Oxel::traceLevelsIs("Tarnwell/07");
        atTheLastRelease([&s, &mishap] { mishap.happen(s.chip); });
        s.launch();
        role.before(s);
        s.loop.runFor(1.0);
        ASSERT_TRUE(s.stage());
        const auto machine = s.stage()->switchoverSm();
        const auto driver = Nubo::as<Tarnwell::PM853x::SwitchDriver>(s.sw.sm()->switchDriver());
        ASSERT_EQ(bool(driver->evtMonSm()), role.hasMonitor);
        for (const char* bridge : {"dsp0", "dsp1", "dsp2", "dsp3"}) {
          ASSERT_TRUE(s.sw.port(bridge).isBoundTo(Standby::peer)) << bridge;
        }
        FirstReadAfterTheEnd firstRead(s, machine.get());

        if (start.event) s.peerFails();
        ASSERT_EQ(machine->state() != Ready, start.event);
        if (stages) s.startStages();
        ASSERT_TRUE(s.loop.runUntil([&] { return machine->state() == Finished; }, 10.0));
        // With the flag down, the first read is the look at the switchover's end, which comes with
        // the end. Where the stages run, the flag is still set then, and the first read comes as
        // the slice turns active, before the flag drops.
        EXPECT_EQ(firstRead.flagSetAndActive.has_value(), !stages);
        EXPECT_EQ(s.tracesWith("has not taken the clear"), mishap.left == Left::never ? 0U : 1U);
        s.loop.runFor(5.0);
        s.chip.absent = false;
        s.chip.deafRegisters.clear();
        s.loop.runFor(30.0);
        EXPECT_EQ(firstRead.flagSetAndActive, std::pair(stages, stages));

        // Only an answered read clears it: the monitor's, where the slice has one, and a slice
        // that turns active gets one. A lost write shows only at the next look.
        const bool readSince = role.hasMonitor || stages;
        EXPECT_EQ(s.isMarked(), mishap.left == Left::untilNextLook ||
                                    (mishap.left == Left::untilAnsweredRead && !readSince));
        changeTheStagesFlag(s);
        EXPECT_FALSE(s.isMarked());
        const bool driverClears = mishap.left != Left::never && mishap.left != Left::whileAway;
        EXPECT_EQ(s.tracesWith("sw0 still holds the mark of its switchover, which has finished: "
                               "the mark is cleared"),
                  driverClears ? 1U : 0U);
        EXPECT_EQ(s.tracesWith("the switch has not shown the clear, which is owed") != 0,
                  mishap.left == Left::untilNextLook);

        s.traces.clear();
        s.loop.runFor(60.0);
        changeTheStagesFlag(s);
        s.loop.runFor(60.0);
        EXPECT_LE(s.tracesWith("scratch 0x"), 2U) << "the mark is not read every second";
        EXPECT_FALSE(s.isMarked());
        EXPECT_THAT(s.rig.chassis.powerCycleRequests(), IsEmpty());
        EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 0U);
        EXPECT_EQ(machine->state(), Finished);
        for (const auto& [name, device] : s.chip.devices()) {
          EXPECT_TRUE(device.dmaRunning && !device.quiesced) << name;
        }

        // Once it has been read clear, a mark is somebody else's.
        s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
        changeTheStagesFlag(s);
        EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 1U);
        EXPECT_THAT(s.rig.chassis.powerCycleRequests(), ElementsAre("Card0"));
      }
    }
  }
}

// Only a switchover whose clear the switch has not shown leaves its driver a mark to clear.
TEST(Mark, WrittenAfterASwitchoverWhoseClearHeldIsPowerCycledOnce) {
  Standby s;
  s.launch();
  const auto machine = s.stage()->switchoverSm();
  s.startStages();
  ASSERT_TRUE(s.loop.runUntil([&] { return machine->state() == Finished; }, 10.0));
  ASSERT_TRUE(s.rig.framework.switchover()->running());
  s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
  s.runToTheEnd();
  EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 1U);
  EXPECT_THAT(s.rig.chassis.powerCycleRequests(), ElementsAre("Card0"));
}

// Once the switch has shown that it took the driver's clear, nothing more is owed: a mark found
// later is somebody else's, whichever look finds it.
TEST(Mark, WrittenAfterTheDriverClearedTheMarkOfItsFinishedSwitchoverIsPowerCycledOnce) {
  using Redundancy::RedundancyMode;
  const struct {
    const char* what;
    bool active;  // It turns active while the switch is away, or stays a standby with a monitor.
  } roles[] = {{"turned active", true}, {"a standby with a monitor", false}};
  const struct {
    const char* what;
    void (*look)(Standby&);
  } looks[] = {
      {"nothing else", [](Standby&) {}},
      {"the role unknown", [](Standby& s) { s.rig.redundancy->modeIs(RedundancyMode::unknown); }},
      {"the protocol off",
       [](Standby& s) { s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none); }},
  };
  for (const auto& role : roles) {
    for (const auto& look : looks) {
      SCOPED_TRACE(fmt::format("{}, then {}, then the stages' flag drops", role.what, look.what));
      Standby s;
      atTheLastRelease([&s] { s.chip.absent = true; });
      s.launch();
      if (!role.active) turnTheProtocolOffAndOn(s);
      s.loop.runFor(1.0);
      s.peerFails();
      ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Finished; }, 10.0));
      if (role.active) s.rig.redundancy->modeIs(RedundancyMode::active);
      s.loop.runFor(5.0);
      s.chip.absent = false;
      s.loop.runFor(5.0);
      ASSERT_EQ(s.tracesWith("sw0 still holds the mark of its switchover"), 1U);
      ASSERT_FALSE(s.isMarked());

      s.loop.runFor(30.0);
      s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
      look.look(s);
      s.loop.runFor(5.0);
      changeTheStagesFlag(s);
      s.loop.runFor(5.0);
      EXPECT_EQ(s.logsWith("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE"), 1U);
      EXPECT_THAT(s.rig.chassis.powerCycleRequests(), ElementsAre("Card0"));
    }
  }
}

// A switch that goes away as the driver clears the mark reads all ones for the clear: that is no
// proof either way, and the mark is unknown, to be read again once the switch answers.
TEST(Mark, WhoseClearByTheDriverReadsAllOnesIsReadAgainOnceTheSwitchAnswers) {
  const U32 markReg = Sim::Gas::scratchPad(0);
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "an active slice" : "a standby with a monitor");
    Standby s;
    atTheLastRelease([&s, active, markReg] {
      if (active) {
        s.chip.absent = true;  // Until the slice has turned active.
        return;
      }
      s.chip.lostWrites[markReg] = 2;   // The switchover's clears.
      s.chip.awayAtWrite[markReg] = 3;  // The driver's, at the look at the switchover's end.
    });
    s.launch();
    if (!active) turnTheProtocolOffAndOn(s);
    s.loop.runFor(1.0);
    s.peerFails();
    ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Finished; }, 10.0));
    if (active) {
      s.rig.redundancy->modeIs(Redundancy::RedundancyMode::active);
      s.loop.runFor(5.0);
      s.chip.awayAtWrite[markReg] = 1;  // The driver's, at the monitor's first answered query.
      s.chip.absent = false;
      s.loop.runFor(2.0);
    }
    ASSERT_TRUE(s.chip.absent);
    s.loop.runFor(5.0);
    s.chip.absent = false;
    s.loop.runFor(5.0);

    EXPECT_FALSE(s.isMarked());
    EXPECT_EQ(s.tracesWith(fmt::format("finished, and reads all ones for its clear: it is read "
                                       "again as the event monitor's queries end, {}",
                                       active ? "until" : "but not while the stages")),
              1U);
    EXPECT_EQ(s.tracesWith("finished: the mark is cleared"), 1U);
    EXPECT_THAT(s.rig.chassis.powerCycleRequests(), IsEmpty());
    EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 0U);
    if (!active) continue;
    expectEveryPortLocal(s);
  }
}

// The clear that the driver owes its finished switchover waits while the stages' flag is set on a
// slice that is not active, whatever else would read the mark then, and comes as the flag drops.
TEST(Mark, OwedToAFinishedSwitchoverWaitsWhileTheStagesFlagIsSet) {
  using Redundancy::RedundancyMode;
  const struct {
    const char* what;
    void (*atTheEnd)(Sim::Switch&);  // So that the switch misses the switchover's clears.
    void (*whileSet)(Standby&);      // With the switch answering, and its mark in it.
  } moments[] = {
      {"the switch comes back, and answers the monitor's queries where there is one",
       [](Sim::Switch& chip) { chip.absent = true; }, [](Standby& s) { s.chip.absent = false; }},
      {"the protocol goes off",
       [](Sim::Switch& chip) { chip.deafRegisters = {Sim::Gas::scratchPad(0)}; },
       [](Standby& s) { s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none); }},
      {"the role turns unknown",
       [](Sim::Switch& chip) { chip.deafRegisters = {Sim::Gas::scratchPad(0)}; },
       [](Standby& s) { s.rig.redundancy->modeIs(RedundancyMode::unknown); }},
  };
  for (const auto& moment : moments) {
    for (const bool hasMonitor : {false, true}) {
      SCOPED_TRACE(
          fmt::format("{}, {}", moment.what,
                      hasMonitor ? "a standby that had the protocol off" : "a standby all along"));
      Standby s;
      atTheLastRelease([&s, &moment] { moment.atTheEnd(s.chip); });
      s.launch();
      if (hasMonitor) turnTheProtocolOffAndOn(s);
      s.loop.runFor(1.0);
      s.peerFails();
      ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Finished; }, 10.0));
      s.loop.runFor(5.0);
      s.chip.deafRegisters.clear();
      s.rig.database->switchoverInProgressIs(true);
      moment.whileSet(s);
      s.loop.runFor(5.0);
      EXPECT_TRUE(s.isMarked()) << "while the flag is set";

      s.rig.database->switchoverInProgressIs(false);
      s.loop.runFor(5.0);
      EXPECT_FALSE(s.isMarked());
      EXPECT_EQ(s.tracesWith("finished: the mark is cleared"), 1U);
      EXPECT_THAT(s.rig.chassis.powerCycleRequests(), IsEmpty());
      EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 0U);
    }
  }
}

/// Finishes a switchover on the hardware's event, and gets the slice ready for another. A switch
/// that is deaf to writes of its scratch pad hears again only once the slice is the standby again.
void finishAndStartAnother(Standby& s) {
  s.peerFails();
  ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Finished; }, 10.0));
  turnTheProtocolOffAndOn(s);
  s.chip.deafRegisters.clear();
  ASSERT_EQ(stateOf(s), Ready);
  VyxEm::localRedundancyModeIs(Cell::cellId(), "");
}

// A switch that lost every clear holds the mark until something reads it, and a change of the
// slice's role does, whatever the role.
TEST(Mark, OfASwitchoverThatHasFinishedIsClearedAtTheNextChangeOfRole) {
  using Redundancy::RedundancyMode;
  const auto protocolOff = [](Standby& s) {
    s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
  };
  const auto active = [](Standby& s) { s.rig.redundancy->modeIs(RedundancyMode::active); };
  const struct {
    const char* what;
    void (*change)(Standby&);
    bool away = false;  // For five seconds from the change, after which the new monitor reads.
  } changes[] = {
      {"the protocol goes off", protocolOff},
      {"the role is unknown",
       [](Standby& s) { s.rig.redundancy->modeIs(RedundancyMode::unknown); }},
      {"the slice turns active", active},
      {"the protocol goes off while the switch is away", protocolOff, true},
      {"the slice turns active while the switch is away", active, true},
      {"the protocol goes off on a slice that turned active while the clear was still lost",
       [](Standby& s) {
         s.chip.deafRegisters = {Sim::Gas::scratchPad(0)};
         s.rig.redundancy->modeIs(RedundancyMode::active);
         s.loop.runFor(2.0);
         s.chip.deafRegisters.clear();
         ASSERT_TRUE(s.isMarked());
         s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
       }},
      {"the switch comes back as the protocol goes off, on a slice that turned active while it "
       "was away",
       [](Standby& s) {
         s.chip.absent = true;
         s.rig.redundancy->modeIs(RedundancyMode::active);
         s.loop.runFor(5.0);
         s.chip.absent = false;
         s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    Standby s;
    atTheLastRelease([&s] { s.chip.deafRegisters = {Sim::Gas::scratchPad(0)}; });
    // The switchover does not wait for the port without a device, which it leaves half-way.
    s.sw.port("dsp3").bindTime = 2.0;
    s.launch();
    s.peerFails();
    ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Finished; }, 10.0));
    s.loop.runFor(5.0);
    s.chip.deafRegisters.clear();
    s.loop.runFor(5.0);
    ASSERT_TRUE(s.isMarked());

    s.chip.absent = change.away;
    change.change(s);
    s.loop.runFor(5.0);
    s.chip.absent = false;
    s.loop.runFor(change.away ? 20.0 : 0.0);
    EXPECT_FALSE(s.isMarked());
    EXPECT_THAT(s.rig.chassis.powerCycleRequests(), IsEmpty());
    EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 0U);
    if (s.rig.redundancy->mode() != RedundancyMode::active) continue;
    s.loop.runFor(10.0);
    expectEveryPortLocal(s);
  }
}

/// The switchover starts on the hardware's event and waits for the endpoint "c", which never comes.
void waitForAnEndpoint(Standby& s) {
  s.rig.chassis.withheldIs("sw0.c", true);
  s.peerFails();
  ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == WaitForEndpoints; }, 10.0));
}

/// The switchover waits for the endpoint "c", which never comes, and fails while the stages' flag
/// is set. The stages then turn the slice active, which reads the mark, and drop the flag.
void failInTheStages(Standby& s, bool event) {
  s.rig.chassis.withheldIs("sw0.c", true);
  if (event) s.peerFails();
  s.startStages();
  ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Failed; }, 40.0));
  ASSERT_TRUE(s.rig.database->switchoverInProgress());
  EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 0U) << "while the flag is set";
}

// However a switchover ends, the mark that it leaves decides once what becomes of the card. Where
// nothing else stops a second look, that shows as a second request.
TEST(Mark, ThatASwitchoverLeavesDecidesOnceWhatBecomesOfTheCard) {
  const struct {
    const char* what;
    void (*happen)(Standby&);
    bool unknownUntilALook = false;  // Its mark reads all ones as the switchover ends.
    bool clearLost = false;          // The first switchover's, as in the test above.
  } cases[] = {
      {"fails, and then the protocol goes off",
       [](Standby& s) {
         waitForAnEndpoint(s);
         ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Failed; }, 40.0));
         s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
       }},
      {"fails in the stages, which then turn the slice active and drop their flag",
       [](Standby& s) { failInTheStages(s, false); }},
      {"fails on the hardware's event, with the stages begun meanwhile",
       [](Standby& s) { failInTheStages(s, true); }},
      {"is broken off as the slice turns active",
       [](Standby& s) {
         waitForAnEndpoint(s);
         s.rig.redundancy->modeIs(Redundancy::RedundancyMode::active);
       }},
      {"fails while the switch is away",
       [](Standby& s) {
         waitForAnEndpoint(s);
         s.chip.absent = true;
         ASSERT_TRUE(s.loop.runUntil([&] { return stateOf(s) == Failed; }, 40.0));
         s.loop.runFor(5.0);
       },
       true},
      {"is a second one, which finds an earlier mark",
       [](Standby& s) {
         finishAndStartAnother(s);
         s.chip.poke<U32>(Sim::Gas::scratchPad(0), Standby::mark);
         s.peerFails();
         ASSERT_EQ(stateOf(s), Failed);
       }},
      {"is a second one, which finds the mark that the first could not clear",
       [](Standby& s) {
         finishAndStartAnother(s);
         ASSERT_TRUE(s.isMarked());
         s.peerFails();
         ASSERT_EQ(stateOf(s), Failed);
       },
       false, true},
      {"is a second one, broken off, which started while the first's clear was still owed",
       [](Standby& s) {
         finishAndStartAnother(s);
         ASSERT_TRUE(s.isMarked());
         s.chip.absent = true;  // So the second one does not find the first one's mark.
         s.peerFails();
         s.chip.absent = false;
         s.loop.runFor(5.0);
         ASSERT_EQ(stateOf(s), WaitForPortStatus);  // For ports that are no longer the peer's.
         s.rig.redundancy->modeIs(Redundancy::RedundancyMode::active);
       },
       false, true},
  };
  for (const auto& test : cases) {
    for (const bool hasMonitor : {false, true}) {
      for (const bool hasFuse : {true, false}) {
        SCOPED_TRACE(
            fmt::format("{}, {}, {}", test.what,
                        hasMonitor ? "a standby that had the protocol off" : "a standby all along",
                        hasFuse ? "with a fuse" : "with no fuse to stop a repeat"));
        Standby s;
        if (!hasFuse) s.rig.database->createDir("power/fuse")->deleteEntity("config");
        if (test.clearLost) {
          atTheLastRelease([&s] { s.chip.deafRegisters = {Sim::Gas::scratchPad(0)}; });
        }
        s.launch();
        if (hasMonitor) turnTheProtocolOffAndOn(s);
        s.loop.runFor(1.0);
        test.happen(s);
        s.chip.absent = false;
        s.loop.runFor(20.0);
        if (test.unknownUntilALook && !hasMonitor) {
          EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 0U);
          changeTheStagesFlag(s);
        }
        s.loop.runFor(20.0);

        EXPECT_EQ(s.logsWith("HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE"), 1U);
        EXPECT_EQ(s.rig.chassis.powerCycleRequests().size(), hasFuse ? 1U : 0U);
      }
    }
  }
}

}  // namespace
}  // namespace Testing
