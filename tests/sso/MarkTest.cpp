// The mark that a switchover leaves in the switch as it ends.
#include "Standby.h"
#include "platform/trace/Trace.h"
#include "pm853x/EventSummaryMonSm.h"
#include "pm853x/SwitchDriver.h"

namespace Testing {
namespace {

using enum Tarnwell::SSO::SwitchoverSmBase::State;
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
    Driver(Nubo::Ptr<SsoPlugin::NtdDriver> inner, const LastRelease& factory)
        : NtdDriver(inner->ntd()), inner_(std::move(inner)), factory_(factory) {}
    bool acquire(const Nubo::Ptr<Fru::HamImpl>& registers) override {
      return inner_->acquire(registers);
    }
    bool release(const Nubo::Ptr<Fru::HamImpl>& registers) override {
      const bool ok = inner_->release(registers);
      if (ntd()->name() == "c") factory_.then_();
      return ok;
    }
    Nubo::Ptr<SsoPlugin::NtdDriver> inner_;
    const LastRelease& factory_;
  };

  Nubo::Ptr<SsoPlugin::NtdDriver> makeDriver(const SsoPlugin::NtdPtr& ntd) override {
    return Nubo::make<Driver>(inner_->makeDriver(ntd), *this);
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

void changeTheStagesFlag(Standby& s) {
  s.rig.database->switchoverInProgressIs(true);
  s.rig.database->switchoverInProgressIs(false);
}

// The switch is away as the switchover clears its mark, or loses the write: the switchover has
// finished all the same, and the devices have moved. The mark that the switch still holds is the
// switchover's own, which its driver clears once it can.
TEST(Mark, OfASwitchoverThatHasFinishedIsClearedThoughTheSwitchMissedTheClear) {
  // Until when the switch still holds the mark.
  enum class Left : U8 { never, untilAnsweredRead, untilNextLook };
  const struct {
    const char* what;
    void (*happen)(Sim::Switch&);
    Left left;
  } mishaps[] = {
      {"is away", [](Sim::Switch& chip) { chip.absent = true; }, Left::untilAnsweredRead},
      {"loses every write",
       [](Sim::Switch& chip) { chip.deafRegisters = {Sim::Gas::scratchPad(0)}; },
       Left::untilNextLook},
      {"loses the first clear",
       [](Sim::Switch& chip) { chip.lostWrites[Sim::Gas::scratchPad(0)] = 1; }, Left::never},
  };
  const struct {
    const char* what;
    void (*before)(Standby&);
    bool hasMonitor;
  } roles[] = {
      {"a standby all along", [](Standby&) {}, false},
      {"a standby that had the protocol off",
       [](Standby& s) {
         s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::none);
         s.loop.runFor(2.0);
         s.rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
       },
       true},
  };
  for (const auto& mishap : mishaps) {
    for (const auto& role : roles) {
      for (const bool stages : {false, true}) {
        SCOPED_TRACE(fmt::format("the switch {}, {}, {}", mishap.what, role.what,
                                 stages ? "with the stages" : "on the hardware's event"));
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

        if (stages) s.startStages();
        if (!stages) s.peerFails();
        ASSERT_TRUE(s.loop.runUntil([&] { return machine->state() == Finished; }, 10.0));
        EXPECT_EQ(s.tracesWith("has not taken the clear"), mishap.left == Left::never ? 0U : 1U);
        s.loop.runFor(5.0);
        s.chip.absent = false;
        s.chip.deafRegisters.clear();
        s.loop.runFor(30.0);

        // Only an answered read clears it: the monitor's, where the slice has one, and a slice
        // that turns active gets one. A lost write shows only at the next look.
        const bool readSince = role.hasMonitor || stages;
        EXPECT_EQ(s.isMarked(), mishap.left == Left::untilNextLook ||
                                    (mishap.left == Left::untilAnsweredRead && !readSince));
        changeTheStagesFlag(s);
        EXPECT_FALSE(s.isMarked());
        EXPECT_EQ(
            s.tracesWith("sw0 still holds the mark of its switchover, which has finished") != 0,
            mishap.left != Left::never);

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
      }
    }
  }
}

}  // namespace
}  // namespace Testing
