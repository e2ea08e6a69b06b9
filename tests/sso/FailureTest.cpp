// The successful switchover, failed at each of its steps in turn.
#include <filesystem>

#include "Standby.h"
#include "support/Plugins.h"

namespace Testing {
namespace {

using enum Tarnwell::SSO::SwitchoverSmBase::State;
using Sim::Behaviour;
using Sim::Ntb;
using testing::Contains;
using testing::Not;
using testing::SizeIs;
namespace Header = Sim::Gas::Header;
namespace SsoPlugin = Tarnwell::SsoPlugin;

// For failures that must leave the peer in possession of its devices: the run ends in Failed and
// has never entered WaitForPortMigration.
void expectFailureBeforeAnyPortMoves(Standby& s) {
  s.expectSoundEnd(false);
  EXPECT_EQ(s.states.back(), Failed);
  EXPECT_THAT(s.states, Not(Contains(WaitForPortMigration)));
}

// Counts the firmware commands of an undisturbed switchover, so that the loops below can fail each
// of them by number. Recording has to be switched on before the launch, or the early commands
// would be missed.
std::size_t commandsOfASuccess() {
  Standby s;
  s.chip.mailbox().recordingIs(true);
  s.launch();
  s.startStages();
  EXPECT_TRUE(s.runUntilState(Finished));
  const auto commands = s.chip.mailbox().commands().size();
  // With too few commands recorded, the loops that use this count would pass while testing next to
  // nothing.
  EXPECT_GE(commands, 4U * 7U);
  return commands;
}

TEST(FailedStep, EachFirmwareCommandIsTriedAgain) {
  const auto commands = commandsOfASuccess();
  for (const auto& [name, behaviour] : {std::pair{"error", Behaviour::error()},
                                        {"refusal", Behaviour::refusing(1)},
                                        {"late", Behaviour::late()},
                                        {"nonsense", Behaviour::wrong(1)}}) {
    for (unsigned n = 1; n <= commands; ++n) {
      SCOPED_TRACE(fmt::format("{} of command {}", name, n));
      Standby s;
      // No matcher is given, so nth counts commands of every kind. Just the one command is
      // disturbed, and the switchover must still succeed.
      s.chip.mailbox().behaviourIs(behaviour, Sim::nth(n));
      s.switchOver();
      s.expectSoundEnd(true);
    }
  }
}

TEST(FailedStep, TheFirmwareFailsFromEachCommandOnForAsLongAsTheStagesRun) {
  const auto commands = commandsOfASuccess();
  for (const auto& [name, behaviour] :
       {std::pair{"errors", Behaviour::error()}, {"silence", Behaviour::stuck()}}) {
    std::vector<bool> finished;
    for (unsigned n = 1; n <= commands; ++n) {
      SCOPED_TRACE(fmt::format("{} from command {}", name, n));
      Standby s;
      // The count is raised before the running test is made, so commands outside the stages are
      // counted too and n means the same as in commandsOfASuccess. Once the switchover no longer
      // runs, the firmware answers normally again.
      s.chip.mailbox().behaviourIs(behaviour, [&, seen = 0U](const auto&) mutable {
        return ++seen >= n && s.rig.framework.switchover()->running();
      });
      s.switchOver();
      finished.push_back(s.states.back() == Finished);
      s.expectSoundEnd(finished.back());
    }
    // It finishes only when the last device's port has got through before the failures begin.
    EXPECT_FALSE(finished.front());
    EXPECT_TRUE(finished.back());
    // False sorts before true, so this allows a single change from failing to finishing. The
    // series false, false, true passes; false, true, false would mean that a later fault did more
    // harm than an earlier one.
    EXPECT_TRUE(std::is_sorted(finished.begin(), finished.end()));
  }
}

TEST(FailedStep, EachNtbOperation) {
  std::vector<Ntb::Operation> operations;
  {
    Standby s;
    s.switchOver();
    operations = s.chip.ntb().operations();
  }
  ASSERT_THAT(operations, SizeIs(13));  // A reset, and a lock and a configure for six mappings.

  std::map<Ntb::Operation, unsigned> seen;
  for (const auto operation : operations) {
    // The number counts operations of the same kind, as outcomeIs expects. In the series reset,
    // lock, configure, lock, the last one is lock number 2.
    const unsigned n = ++seen[operation];
    for (const auto outcome : {Ntb::Outcome::Failing, Ntb::Outcome::Stuck, Ntb::Outcome::Ignored}) {
      SCOPED_TRACE(fmt::format("outcome {} of operation {}, number {}", static_cast<int>(outcome),
                               static_cast<int>(operation), n));
      Standby s;
      s.chip.ntb().outcomeIs(operation, outcome, n);
      s.switchOver();
      // A partition that has never been programmed does as well without its reset.
      if (operation == Ntb::Operation::Reset && outcome == Ntb::Outcome::Ignored) {
        s.expectSoundEnd(true);
      } else {
        expectFailureBeforeAnyPortMoves(s);
      }
    }
  }
}

TEST(FailedStep, EachBridgeAcquire) {
  // A deaf register ignores what is written to it, and acquire has to notice that. Each name
  // doubles as the end of the expected log line. Both entries for the upstream port expect the
  // message about 0x18, whichever of its two registers is deaf.
  std::vector<Mishap> mishaps{
      {"sw0.usp: peer PCIe.reg32[0x18] access failed.",
       [](Standby& s) { s.chip.deafRegisters = {s.peerHeader(0) + Header::busNumbers}; }},
      {"sw0.usp: peer PCIe.reg32[0x18] access failed.",
       [](Standby& s) { s.chip.deafRegisters = {s.peerHeader(0) + Header::command}; }},
      {"mep: peer PCI.command access failed.",
       [](Standby& s) {
         s.chip.deafRegisters = {s.chip.endpointHeader(Standby::peer) + Header::command};
       }},
  };
  for (U8 i = 0; i < 3; ++i) {
    mishaps.push_back({fmt::format("sw0.dsp{}: peer ACS.ctl access failed.", i), [i](Standby& s) {
                         // Header 0 is the upstream port, so bridge dsp0 has header 1. The same
                         // index picks the device's letter: dsp0 leads to a, dsp2 to c.
                         s.chip.deafRegisters = {s.peerHeader(i + 1) + Header::acsControl};
                       }});
    mishaps.push_back({fmt::format("sw0.dsp{}: ntd {} link down", i, "abc"[i]), [i](Standby& s) {
                         s.sw.port(fmt::format("dsp{}", i)).forcedLinkIs(false);
                       }});
  }
  for (const auto& mishap : mishaps) {
    SCOPED_TRACE(mishap.name);
    Standby s;
    mishap.happen(s);
    s.switchOver();
    expectFailureBeforeAnyPortMoves(s);
    EXPECT_THAT(s.logs, Contains("PM853X_SSO_FAILURE: Failed to switch over " + mishap.name));
    EXPECT_EQ(s.logsWith("PM853X_SSO_FAILURE"), 1U);
    // The bridges come before the window, so a failure among them must leave the NTB without a
    // single operation.
    EXPECT_THAT(s.chip.ntb().operations(), SizeIs(0));
  }
}

TEST(FailedStep, EveryBridgeIsTriedAfterOneHasFailed) {
  Standby s;
  // The faults are on three different bridges: the upstream port, dsp0 and, below, the link of
  // dsp2. Three log lines show that no failure cuts the round short.
  s.chip.deafRegisters = {s.peerHeader(0) + Header::command, s.peerHeader(1) + Header::acsControl};
  s.sw.port("dsp2").forcedLinkIs(false);
  s.switchOver();
  EXPECT_EQ(s.logsWith("PM853X_SSO_FAILURE"), 3U);
}

TEST(FailedStep, EachPluginCall) {
  for (const Nubo::String failing : {"a", "b", "c"}) {
    SCOPED_TRACE(failing);
    // Checks that the fault stays with its own device: the other two must have got as far as the
    // step allows.
    const auto expectOthers = [&](Standby& s, bool quiesced) {
      for (const auto& [name, device] : s.chip.devices()) {
        if (name == s.sw.pciName(failing)) continue;
        EXPECT_EQ(device.quiesced, quiesced) << name;
      }
    };
    {
      Standby s;
      // The device will not stop its DMA. The probe's hook reports success, and that must not hide
      // the failure.
      s.sw.device(failing).deafRegisters = {Sim::DeviceRegs::dmaControl};
      Probe::plxHook = [](auto& context) { context.resultIs(PlxPlugin::Result::success); };
      s.switchOver();
      expectFailureBeforeAnyPortMoves(s);
      // Stopping the DMA comes before quiescing, so no other device has been quiesced yet.
      expectOthers(s, false);
    }
    {
      Standby s;
      s.sw.device(failing).deafRegisters = {Sim::DeviceRegs::quiesce};
      s.switchOver();
      expectFailureBeforeAnyPortMoves(s);
      // The other devices are quiesced wherever they stand in the order, so one failed acquire
      // does not end the round.
      expectOthers(s, true);
    }
    {
      Standby s;
      s.launch();
      s.startStages();
      ASSERT_TRUE(s.runUntilState(WaitForPortMigration));
      // The register goes deaf only now, when every acquire is done, so the release is the call
      // that meets it.
      s.sw.device(failing).deafRegisters = {Sim::DeviceRegs::quiesce};
      s.runToTheEnd();
      s.expectSoundEnd(false);
      EXPECT_EQ(s.states.back(), Failed);
      // The other devices have been released in spite of the failure, so they are no longer
      // quiesced.
      expectOthers(s, false);
    }
  }
}

/// A plug-in that does nothing, except to raise in the one call that it is named after.
class RaisingFactory : public SsoPlugin::DriverFactory {
 public:
  // The name is kept as a view and not copied, here and in each driver, so it must outlive them
  // all. The tests pass string literals.
  explicit RaisingFactory(std::string_view call) : call_(call) {}

 private:
  // Returns true when it does not raise, so acquire and release can hand its result straight back
  // as their own success.
  static bool enter(std::string_view call, std::string_view raising) {
    if (call == raising) throw std::runtime_error("not today");
    return true;
  }

  struct Driver : SsoPlugin::NtdDriver {
    Driver(const SsoPlugin::NtdPtr& ntd, std::string_view call) : NtdDriver(ntd), call_(call) {}
    bool acquire(const Nubo::Ptr<Fru::HamImpl>&) override { return enter("acquire", call_); }
    bool release(const Nubo::Ptr<Fru::HamImpl>&) override { return enter("release", call_); }
    std::string_view call_;
  };

  Nubo::Ptr<SsoPlugin::NtdDriver> makeDriver(const SsoPlugin::NtdPtr& ntd) override {
    enter("makeDriver", call_);
    return Nubo::make<Driver>(ntd, call_);
  }

  std::string_view call_;
};

TEST(FailedStep, EachCallOfAPluginThatRaises) {
  for (const std::string_view call : {"makeDriver", "acquire", "release"}) {
    SCOPED_TRACE(call);
    Standby s;
    Probe::ssoHook = [call](auto& context) {
      context.factoryIs(Inventory::NonTransparentDeviceType::generic,
                        Nubo::make<RaisingFactory>(call));
    };
    s.switchOver();
    s.expectSoundEnd(false);
    EXPECT_EQ(s.states.back(), Failed);
    // Making the driver and acquiring both happen before the ports move, so just the release case
    // gets as far as waiting for them.
    EXPECT_EQ(std::ranges::count(s.states, WaitForPortMigration), call == "release" ? 1 : 0);
    // The factory is registered for generic devices, which are b and c. Device a is a
    // forwardingChip and never meets it.
    EXPECT_EQ(s.tracesWith("not today"), 2U) << "the second device is tried all the same";
  }
}

// Its end is heard twice, inside the change to WaitForEndpoints and after it. Without a card entry
// nothing else keeps a second request from the same mark.
TEST(FailedStep, AReleaseThatFailsAtOnceHasTheCardPowerCycledOnce) {
  Standby s;
  Probe::ssoHook = [](auto& context) {
    context.factoryIs(Inventory::NonTransparentDeviceType::generic,
                      Nubo::make<RaisingFactory>("release"));
  };
  s.launch();
  s.rig.database->getEntity<Hardware::Card::Status>("hardware/card/status")->cardStatusDel("Card0");
  s.peerFails();
  s.loop.runFor(10.0);
  EXPECT_EQ(s.states.back(), Failed);
  EXPECT_EQ(s.logsWith("SWITCHOVER_FAILURE"), 1U);
  EXPECT_THAT(s.rig.chassis.powerCycleRequests(), SizeIs(1));
}

TEST(FailedStep, EachEndpointThatNeverReturns) {
  for (const char* device : {"sw0.a", "sw0.b", "sw0.c"}) {
    SCOPED_TRACE(device);
    Standby s;
    s.rig.chassis.withheldIs(device, true);
    s.switchOver();
    s.expectSoundEnd(false);
    EXPECT_EQ(s.states.back(), Failed);
    // The switchover has failed, yet its stage still has to complete, or it would hold up the
    // stages that wait for it.
    EXPECT_EQ(s.progress(), Stage::Progress::complete);
  }
}

TEST(FailedStep, WhatTheSwitchoverFindsAtItsStart) {
  // None of these may cost the peer a port: each has to be noticed before the migration starts.
  // The odd BAR size, 0x300000, is 3 MiB and therefore no power of two.
  const std::vector<Mishap> mishaps{
      {"a port is unbound", [](Standby& s) { s.sw.port("dsp1").bindingIs(std::nullopt); }},
      {"a port is ours already",
       [](Standby& s) {
         s.sw.port("dsp1").bindingIs(Sim::Binding{Standby::local, 2});
       }},
      {"the peer lacks a device",
       [](Standby& s) { s.rig.peerPciStatusDir->pciDeviceStatusDel("sw0.b"); }},
      {"the peer lacks a BAR",
       [](Standby& s) {
         s.rig.peerPciStatusDir->pciDeviceStatus("sw0.a")->barDel(Hardware::BarIndex(0));
       }},
      {"a BAR has an odd size", [](Standby& s) { s.peerBar("a")->sizeIs(0x300000); }},
      {"there is no PLX plug-in",
       [](Standby&) { std::filesystem::remove(pluginPath("PlxPlugin", "StopDma.so")); }},
      {"a PLX plug-in raises",
       [](Standby&) { Probe::plxHook = [](auto&) { throw std::runtime_error("not today"); }; }},
      {"a BAR index is 6, and the PLX plug-in does not mind",
       [](Standby& s) {
         // A PCI function has BARs 0 to 5, so index 6 names none. StopDma.so is removed and the
         // probe reports success, so the PLX step lets the index pass and something else has to
         // refuse it.
         s.sw.config->nonTransparentDevice("a")->barIndexIs(6);
         std::filesystem::remove(pluginPath("PlxPlugin", "StopDma.so"));
         Probe::plxHook = [](auto& context) { context.resultIs(PlxPlugin::Result::success); };
       }},
  };
  for (const auto& mishap : mishaps) {
    SCOPED_TRACE(mishap.name);
    Standby s;
    mishap.happen(s);
    s.switchOver();
    expectFailureBeforeAnyPortMoves(s);
  }
}

// Were it to stop the DMA without its mark in the switch, nothing would have the card power-cycled
// should it then fail. A switch that misses the mark's first write gets a second.
TEST(FailedStep, NoDeviceIsStoppedUnlessTheSwitchHoldsTheMark) {
  for (const bool missesEveryWrite : {false, true}) {
    SCOPED_TRACE(missesEveryWrite ? "misses every write" : "misses the first write");
    Standby s;
    s.rig.chassis.withheldIs("sw0.c", missesEveryWrite);  // So that it would fail later.
    s.launch();
    // The mark is kept in this scratch pad. It goes deaf after the launch, so it is the
    // switchover's own write that gets lost.
    s.chip.deafRegisters = {Sim::Gas::scratchPad(0)};
    s.peerFails();
    // The switchover waits in this state while the mark is not held. The register is restored
    // below before time runs on, so the second write can succeed.
    ASSERT_EQ(s.states.back(), WaitForPortStatus);
    if (!missesEveryWrite) s.chip.deafRegisters.clear();
    s.loop.runFor(40.0);

    EXPECT_EQ(s.states.back(), missesEveryWrite ? Failed : Finished);
    // Both runs end without a mark. The failed one never got it into the switch, so nothing may
    // ask for a power cycle either.
    EXPECT_EQ(s.isMarked(), false);
    EXPECT_THAT(s.rig.chassis.powerCycleRequests(), testing::IsEmpty());
    for (const auto& [name, device] : s.chip.devices()) {
      // The failed run must have left every device alone, and the finished run must leave them all
      // working.
      EXPECT_TRUE(device.dmaRunning && !device.quiesced) << name;
    }
  }
}

}  // namespace
}  // namespace Testing
