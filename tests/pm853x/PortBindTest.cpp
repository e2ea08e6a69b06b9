/*
 * Checks how the machine that binds a physical port to a logical port gets from a given binding to
 * the wanted one, and how it recovers when the firmware fails, stalls or answers late. Cases set
 * the port's binding before launch, or bring the card up and then toggle the disable, and compare
 * the partition commands, the final binding, the machine's state and the logs. The restart five
 * seconds after a failure sets the run times in many of them. Restarting the recording drops the
 * commands sent so far, so it comes after the step that is not to be counted.
 */
#include "Card.h"

namespace Testing {
namespace {

using Sim::Behaviour;
using Sim::Binding;
using Sim::Mrpc::portPartition;
using Sim::Mrpc::trainingMonitor;
using testing::ElementsAre;
using testing::IsEmpty;
using PortState = Tarnwell::PM853x::PortBindSm::PortState;
using State = Tarnwell::PM853x::PortBindSm::State;
using PortBind = CardTest;

// Partition 1, logical port 1: the binding that dsp0 should end up with when it is enabled.
constexpr Binding own{1, 1};

// The first byte is the subcommand. A query names physical port 8; a bind names partition, logical
// port and physical port. An unbind names partition and logical port but no physical port, so it
// can also free a logical port that another physical port holds.
const Bytes info{2, 8};
const Bytes bind{0, 1, 1, 8};
const Bytes unbind{1, 1, 1, 2};

// Looks at the subcommand byte alone, so every(unbind) also matches the unbind of a peer's
// binding, such as {1, 2, 5, 2}.
Sim::Filter every(const Bytes& command) { return Sim::matching(portPartition, {command[0]}); }

Nubo::String failure(std::string_view state, std::string_view target) {
  return fmt::format(
      "PM853X_PORT_BIND_FAILURE: Failed to configure downstream PCIe port dsp0 (slotName Slot0, "
      "state portBindSm{}, targetState {}).",
      state, target);
}

// Each road starts with a query, and a bind or unbind is followed by queries until the firmware is
// done, here two. A foreign binding is undone before the own one is made. The 30 s also show that
// a settled machine sends nothing more. A wrong logical port in the own partition is logged, a
// binding in the peer's partition is not.
TEST(PortBindRoads, LeadFromAnyBindingToTheOneWanted) {
  const struct {
    const char* what;
    std::optional<Binding> before;
    bool disabled;
    std::vector<Bytes> commands;
    std::vector<Nubo::String> logs{};
  } cases[] = {
      {"unbound", {}, false, {info, bind, info, info}},
      {"bound already", own, false, {info}},
      {"unbound already", {}, true, {info}},
      {"bound, but disabled", own, true, {info, unbind, info, info}},
      {"the peer's", Binding{2, 5}, false, {info, {1, 2, 5, 2}, info, info, bind, info, info}},
      {"the peer's, and disabled", Binding{2, 1}, true, {info, {1, 2, 1, 2}, info, info}},
      {"another logical port",
       Binding{1, 7},
       false,
       {info, {1, 1, 7, 2}, info, info, bind, info, info},
       {"PM853X_PORT_BOUND_UNEXPECTEDLY: Misconfigured downstream PCIe port: phyPortId 8 <=> "
        "(partId 1, logPortId 7)"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Card card;
    card.port.bindingIs(test.before);
    card.disabledIs(test.disabled);
    card.rig.launch();
    card.loop.runFor(30.0);

    EXPECT_EQ(card.sent(portPartition), test.commands);
    EXPECT_EQ(card.port.binding(), test.disabled ? std::nullopt : std::optional(own));
    EXPECT_EQ(card.machine()->portState(),
              test.disabled ? PortState::portUnbound : PortState::portBound);
    EXPECT_EQ(card.logs, test.logs);
  }
}

TEST(PortBindRoads, LeaveThePortAloneUntilLinkControlIsDecided) {
  for (const auto before : {std::optional<Binding>(), std::optional(Binding{2, 5})}) {
    Card card(Role::Cell);
    // Without this entry the machine may look at the port but not change it, even if the peer
    // holds it. Adding the entry later must start the work without a relaunch.
    card.sw.dynamicConfig->bridgeDel("dsp0");
    card.port.bindingIs(before);
    card.rig.launch();
    card.loop.runFor(30.0);
    EXPECT_THAT(card.sent(portPartition), ElementsAre(info));

    card.sw.dynamicConfig->bridgeIs("dsp0");
    card.loop.runFor(1.0);
    EXPECT_EQ(card.port.binding(), own);
  }
}

TEST(PortBindRoads, FreeTheLogicalPortOfAnotherPhysicalPort) {
  const struct {
    const char* what;
    std::optional<Binding> before;
    Nubo::Duration bindTime;
    std::vector<Bytes> commands;
  } cases[] = {
      {"unbound", {}, 0.05, {info, bind, unbind, info, bind, info, info}},
      // The longest road: four binds and unbinds, and with a quick firmware no pause between them.
      {"the peer's", Binding{2, 5}, 0, {info, {1, 2, 5, 2}, info, bind, unbind, info, bind, info}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Card card;
    card.port.bindingIs(test.before);
    card.port.bindTime = test.bindTime;
    // Port 20 holds the logical port that dsp0 needs. The first bind is therefore refused, the
    // unbind that follows frees port 20, and the second bind succeeds. With no bind time, one
    // query after a step is enough.
    card.chip.port(20).bindingIs(own);
    card.chip.port(20).bindTime = 0;
    card.rig.launch();
    card.loop.runFor(1.0);
    EXPECT_EQ(card.sent(portPartition), test.commands);
    EXPECT_FALSE(card.chip.port(20).isBound());
    EXPECT_EQ(card.port.binding(), own);
    EXPECT_EQ(card.machine()->portState(), PortState::portBound);
    EXPECT_THAT(card.logs, IsEmpty());
  }
}

TEST_F(PortBind, ABindingThatHasGoneAlreadyIsNoFailureOnlyIfItWasForeign) {
  constexpr U32 notBound = 11;
  mailbox.behaviourIs(Behaviour::refusing(notBound), every(unbind));
  // One record: port 8 bound to partition 2, logical port 5, although the port is in fact unbound.
  // The unbind is then refused with 11, which is accepted for a foreign binding. Later the same
  // refusal for the own binding counts as a failure.
  mailbox.behaviourIs(Behaviour::answering({1, 0, 0, 0, 8, 2, 5, 0x10}), Sim::nth(1, every(info)));
  bringUp();
  EXPECT_EQ(port.binding(), own);
  EXPECT_THAT(logs, IsEmpty());

  disabledIs(true);
  loop.runFor(1.0);
  EXPECT_THAT(logs, ElementsAre(failure("WaitUnbind", "portUnbound")));
}

TEST_F(PortBind, AsksAgainWhileTheFirmwareIsAtWork) {
  port.bindTime = 3.0;
  rig.launch();
  mailbox.recordingIs(true);
  loop.runFor(2.9);
  // Seven queries in 2.9 s, about 0.4 s apart on average: the machine keeps asking, but does not
  // flood the mailbox or report a failure.
  EXPECT_EQ(sent(portPartition), std::vector(7, info));
  EXPECT_EQ(machine()->portState(), PortState::portInProgress);
  loop.runFor(0.5);
  EXPECT_EQ(machine()->portState(), PortState::portBound);
}

TEST(PortBindFailures, AreLoggedAndTheMachineStartsOverAfterFiveSeconds) {
  const struct {
    const char* what;
    Bytes command;
    Behaviour behaviour;
    const char* state;
  } cases[] = {
      {"an error", info, Behaviour::error(), "WaitInfo"},
      {"a refusal", info, Behaviour::refusing(4), "WaitInfo"},
      {"no record", info, Behaviour::answering({0, 0, 0, 0}), "WaitInfo"},
      {"no such partition", info, Behaviour::answering({1, 0, 0, 0, 8, 99, 1, 0x10}), "WaitInfo"},
      {"no such binding", info, Behaviour::answering({1, 0, 0, 0, 8, 1, 1, 0x20}), "WaitInfo"},
      {"an error", bind, Behaviour::error(), "WaitBind"},
      {"a refusal", bind, Behaviour::refusing(5), "WaitBind"},
      {"an error", unbind, Behaviour::error(), "WaitUnbind"},
      {"a refusal", unbind, Behaviour::refusing(7), "WaitUnbind"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(fmt::format("{} in {}", test.what, test.state));
    Card card;
    // An unbind is on the road only if the port starts with a foreign binding.
    if (test.command == unbind) card.port.bindingIs(Binding{2, 1});
    card.mailbox.behaviourIs(test.behaviour, Sim::nth(1, every(test.command)));
    card.rig.launch();
    card.mailbox.recordingIs(true);
    // Just short of the five second pause: no command goes out and the state stays unknown. The
    // next second takes in the restart, which succeeds because only the first matching command was
    // spoiled.
    card.loop.runFor(4.9);
    EXPECT_THAT(card.sent(portPartition), IsEmpty());
    EXPECT_EQ(card.machine()->portState(), PortState::portUnknown);

    card.loop.runFor(1.0);
    EXPECT_EQ(card.port.binding(), own);
    EXPECT_THAT(card.logs, ElementsAre(failure(test.state, "portBound")));
  }
}

TEST(PortBindFailures, IncludeAnswersThatLeadNowhere) {
  // A refusal with code 0 reads as success, yet the simulated port does not change.
  const auto success = Behaviour::refusing(0);
  const struct {
    const char* what;
    std::optional<Binding> before;
    bool disabled;
    Bytes command;
    Behaviour behaviour;
  } cases[] = {
      {"a bind without effect", {}, false, bind, success},
      {"an unbind without effect", own, true, unbind, success},
      {"the peer's for ever", Binding{2, 1}, false, unbind, success},
      {"the logical port is taken, and by nobody", {}, false, bind, Behaviour::refusing(2)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    Card card;
    card.port.bindingIs(test.before);
    card.disabledIs(test.disabled);
    // The firmware recovers in the end, so that a machine that spins fails this test.
    card.mailbox.behaviourIs(test.behaviour, [&](const Sim::Command& command) {
      return every(test.command)(command) && card.mailbox.commands().size() < 1000;
    });
    card.rig.launch();
    // The first attempt gives up at once and the second after five seconds, so 9 s hold two
    // failures. The third starts at about 10 s, within the 2 s that follow the repair.
    card.loop.runFor(9.0);
    EXPECT_EQ(card.logsWith("PM853X_PORT_BIND_FAILURE"), 2U);
    EXPECT_LT(card.mailbox.count(every(test.command)), 20U);

    card.mailbox.behaviourDel();
    card.loop.runFor(2.0);
    EXPECT_EQ(card.port.binding(), test.disabled ? std::nullopt : std::optional(own));
  }
}

TEST_F(PortBind, APortThatIsToggledOftenIsNotTakenForOneThatDoesNotSettle) {
  port.bindTime = 0;
  // Keeps the link down, so that no unbind has to wait for it and a millisecond is enough for each
  // toggle.
  port.forcedLinkIs(false);
  bringUp();
  // Whatever limits the attempts for one target must start afresh when the target changes, or
  // twenty quick toggles would look like a port that never settles.
  for (int i = 1; i <= 20; ++i) {
    disabledIs(i % 2 != 0);
    loop.runFor(0.001);
    ASSERT_EQ(port.isBound(), i % 2 == 0);
  }
  EXPECT_THAT(logs, IsEmpty());
}

TEST_F(PortBind, UndoesABindThatTookEffectAfterItHadTimedOut) {
  mailbox.behaviourIs(Behaviour::slow(20.0), Sim::nth(1, every(bind)));
  rig.launch();
  loop.runFor(16.0);
  ASSERT_THAT(logs, ElementsAre(failure("WaitBind", "portBound")));

  disabledIs(true);
  // The delayed bind takes effect at about 20 s, after the failure was logged and the port
  // disabled. The machine must look at the port again and undo it, without a second log.
  ASSERT_TRUE(loop.runUntil([&] { return port.isBound(); }, 5.0));
  loop.runFor(10.0);
  EXPECT_FALSE(port.isBound());
  EXPECT_EQ(logs.size(), 1U);
}

TEST_F(PortBind, UnbindsOnlyOnceTheLinkIsDownAndGivesItFiveSeconds) {
  bringUp();
  port.forcedLinkIs(true);
  disabledIs(true);
  loop.runFor(4.9);
  EXPECT_THAT(logs, IsEmpty());
  // Five seconds of waiting and five of pause put the second wait at 10 to 15 s. At 11.9 s one
  // failure is logged and no unbind has been sent.
  loop.runFor(7.0);  // Well into the second wait.
  EXPECT_THAT(logs, ElementsAre(failure("WaitLinkDown", "portUnbound")));
  EXPECT_THAT(sent(portPartition), IsEmpty());

  port.forcedLinkIs(false);
  // Once the link drops, the machine has 11 ms to notice it, send the unbind and query the result.
  loop.runFor(0.011);
  EXPECT_THAT(sent(portPartition), ElementsAre(unbind, info));
}

TEST_F(PortBind, StaysBoundWhenEnabledAgainBeforeTheLinkIsDown) {
  bringUp();
  port.forcedLinkIs(true);
  disabledIs(true);
  loop.runFor(1.0);
  disabledIs(false);
  port.forcedLinkIs(false);
  loop.runFor(30.0);
  EXPECT_THAT(sent(portPartition), IsEmpty());
  EXPECT_THAT(logs, IsEmpty());
}

TEST_F(PortBind, WritesALostLinkDisableAgain) {
  bringUp();
  port.forcedLinkIs(true);
  disabledIs(true);
  // Overwrites the register while the machine waits, clearing Link Disable (0x0010). The machine
  // must set that bit again and keep 0x0040, giving 0x0050. It still logs a failure, so the unbind
  // comes only after the pause.
  chip.poke<U16>(linkControl, 0x0040);
  loop.runFor(0.1);
  EXPECT_THAT(logs, ElementsAre(failure("WaitLinkDown", "portUnbound")));
  EXPECT_EQ(chip.peek<U16>(linkControl), 0x0050);

  port.forcedLinkIs(false);
  loop.runFor(6.0);
  EXPECT_FALSE(port.isBound());
}

TEST(PortBindRoads, EndAtTheLastLinkControlWhateverTheMachineWasWaitingFor) {
  using enum Tarnwell::PM853x::PortBindSm::State;
  const struct {
    State state;
    bool disabledAtFirst;
  } cases[] = {
      {portBindSmWaitBind, false},       {portBindSmWaitInfo, false},
      {portBindSmWaitInProgress, false}, {portBindSmFailed, false},
      {portBindSmWaitLinkDown, true},    {portBindSmWaitLtMonFinish, true},
      {portBindSmWaitUnbind, true},      {portBindSmWaitInfo, true},
      {portBindSmWaitInProgress, true},  {portBindSmFailed, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(fmt::format("{}, disabled {}", test.state, test.disabledAtFirst));
    Card card;
    // Starts from the opposite setting, so that the change to disabledAtFirst sets the machine
    // moving towards the state under test.
    card.disabledIs(!test.disabledAtFirst);
    card.bringUp();
    // Stretches each command to 5 ms, so that the short waiting states can be caught.
    card.mailbox.behaviourIs(Behaviour::slow(0.005));
    if (test.state == portBindSmFailed) {
      card.mailbox.behaviourIs(Behaviour::error(), Sim::nth(1, Sim::matching(portPartition)));
    }
    card.disabledIs(test.disabledAtFirst);
    ASSERT_TRUE(card.loop.runUntil([&] { return card.machine()->state() == test.state; }, 1.0));

    card.disabledIs(!test.disabledAtFirst);
    // Long enough for the five second pause of the failed state as well. The last change enables
    // the port exactly if it was disabled at first, hence the expected values.
    card.loop.runFor(7.0);
    EXPECT_EQ(card.port.isBound(), test.disabledAtFirst);
    EXPECT_EQ(card.port.linkUp(), test.disabledAtFirst);
    EXPECT_EQ(card.machine()->state(), portBindSmIdle);
  }
}

// The monitor has already failed when the port is disabled, so it ends without another command and
// the unbind need not wait. A monitor that fails while it is finishing does hold the unbind up.
TEST_F(PortBind, UnbindsAPortWhoseMonitorHasFailed) {
  mailbox.behaviourIs(Behaviour::error(), Sim::matching(trainingMonitor));
  bringUp();
  disabledIs(true);
  loop.runFor(0.5);
  EXPECT_FALSE(port.isBound());
  EXPECT_THAT(sent(trainingMonitor), IsEmpty());
}

TEST_F(PortBind, DoesNotActOnAnAnswerDuringWhichItsBridgeWent) {
  port.bindingIs(Binding{2, 1});
  mailbox.behaviourIs(Behaviour::slow(0.01));
  rig.launch();
  const auto subscription = machine()->portStateChanged().subscriberAdd(
      [&] { rig.pciStatusDir->pciDeviceStatusDel("sw0.dsp0"); });
  loop.runFor(1.0);
  EXPECT_THAT(sent(portPartition), ElementsAre(info));
}

TEST_F(PortBind, KeepsToThePortsItWasMadeFor) {
  bringUp();
  const auto bridge = sw.config->bridge("dsp0");
  bridge->upstreamPortDel(8);
  // The configuration now names another port and no ham, yet the unbind and its queries must still
  // go to port 8.
  bridge->upstreamPortAdd(200);
  bridge->hamIs(nullptr);
  disabledIs(true);
  loop.runFor(1.0);
  EXPECT_THAT(sent(portPartition), ElementsAre(unbind, info, info));
}

}  // namespace
}  // namespace Testing
