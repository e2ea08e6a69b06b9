#include "chip/MEP.h"
#include "chip/ntb/ConfigSmBase.h"
#include "platform/trace/Trace.h"
#include "sim/Switch.h"
#include "support/RecordingWindow.h"
#include "support/Sandbox.h"

namespace Microsemi::NTB {
namespace {

using State = ConfigSmBase::State;
using Operation = Sim::Ntb::Operation;
using Outcome = Sim::Ntb::Outcome;
using enum Sim::Ntb::Operation;
using testing::ElementsAre, testing::IsEmpty;

struct Machine : ConfigSmBase {
  explicit Machine(Nubo::Ptr<PartCtrl> partCtrl) : ConfigSmBase(std::move(partCtrl)) {}

  bool update() override {
    EXPECT_EQ(partCtrl()->status().state(), PartCtrl::Status::State::Locked);
    ++updates;
    return updateSucceeds;
  }
  bool isParked() const { return clock()->timeMin() == Oxel::never; }

  int updates = 0;
  bool updateSucceeds = true;
};

struct NtbConfigSm : Testing::SandboxTest {
  NtbConfigSm() { plugIn(); }

  void plugIn() {
    chip.emplace().plugIn();
    const auto mep = mEPFactory(chip->managementEndpoint());
    machine = Nubo::make<Machine>(mep->ntbCfg()->partCtrl(PartId(1)));
  }
  void settle() { loop.runFor(0.01); }
  const std::vector<Operation>& operations() { return chip->ntb().operations(); }

  std::optional<Sim::Switch> chip;
  Nubo::Ptr<Machine> machine;
};

TEST_F(NtbConfigSm, LeavesThePartitionAloneUntilItHasATarget) {
  settle();
  EXPECT_EQ(machine->state(), State::Init);
  EXPECT_THAT(operations(), IsEmpty());
  EXPECT_TRUE(machine->isParked());
  EXPECT_EQ(machine->info()->localPartId(), machine->localPartId());

  Oxel::traceLevelsIs("Microsemi::NTB/7");
  machine->lock();
  EXPECT_EQ(traces.at(0),
            "0000:03:00.1::ntbCfg.partCtrl[1] state Init ntState Normal target Locked");
}

TEST_F(NtbConfigSm, WithoutATargetItDoesNotPollAPartitionThatIsNotReady) {
  constexpr U32 status = 0x16000;
  const Nubo::String statusRead = "r32 0x6000";  // In the window on the NTB registers.
  for (const U16 reported : {0, 3, 0xFFFF}) {
    SCOPED_TRACE(reported);
    plugIn();
    chip->poke<U16>(status, reported);
    const auto window = Nubo::make<Testing::RecordingWindow>(
        mEPFactory(chip->managementEndpoint())->ntbCfg()->hamImpl());
    const auto reads = [&] { return std::ranges::count(window->takeAccesses(), statusRead); };
    // As on a standby, which makes the machine long before it is asked for anything.
    machine = Nubo::make<Machine>(ntbCfgFactory(window)->partCtrl(PartId(1)));
    loop.runFor(60.0);
    EXPECT_LE(reads(), 5);
    EXPECT_EQ(machine->state(), State::Init);
    EXPECT_TRUE(machine->isParked());

    machine->lock();
    EXPECT_EQ(reads(), 1) << "a new target is acted on at once";
    loop.runFor(0.01);
    EXPECT_THAT(operations(), IsEmpty());

    // With a target to wait for it polls again, and sees the partition become ready at once.
    chip->poke<U16>(status, 1);  // Normal.
    loop.runFor(2 * ConfigSmBase::pollint);
    EXPECT_THAT(operations(), ElementsAre(Reset));
    settle();
    EXPECT_EQ(machine->state(), State::Locked);
    EXPECT_THAT(operations(), ElementsAre(Reset, Lock));
  }
}

TEST_F(NtbConfigSm, GoesFromEveryTargetToEveryOtherAndParks) {
  const struct {
    void (ConfigSmBase::*request)();
    State reached;
    std::vector<Operation> written;
    int updates;
  } steps[] = {
      {&Machine::lock, State::Locked, {Reset, Lock}, 0},
      {&Machine::lock, State::Locked, {}, 0},
      {&Machine::configure, State::Configured, {Configure}, 1},
      {&Machine::configure, State::Configured, {}, 0},
      {&Machine::reconfigure, State::Configured, {Lock, Configure}, 1},
      {&Machine::reset, State::Reset, {Reset}, 0},
      {&Machine::reconfigure, State::Configured, {Lock, Configure}, 1},
      {&Machine::lock, State::Locked, {Lock}, 0},
      {&Machine::reset, State::Reset, {Reset}, 0},
      {&Machine::lock, State::Locked, {Lock}, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(&step - steps);
    const auto before = std::ssize(operations());
    (*machine.*step.request)();
    settle();
    EXPECT_EQ(machine->state(), step.reached);
    EXPECT_EQ(std::vector(operations().begin() + before, operations().end()), step.written);
    EXPECT_EQ(std::exchange(machine->updates, 0), step.updates);
    EXPECT_TRUE(machine->isParked());
  }
}

TEST_F(NtbConfigSm, ASwitchThatAnswersAtOnceIsConfiguredWithinTheCall) {
  chip->ntb().operationTime = 0;
  std::vector<State> seen;
  const auto following =
      machine->stateChanged().subscriberAdd([&] { seen.push_back(machine->state()); });
  machine->configure();
  EXPECT_THAT(seen, testing::AllOf(testing::SizeIs(6), testing::Each(State::Configured)));
  EXPECT_EQ(machine->since(), loop.clock()->time());
}

TEST_F(NtbConfigSm, TheOwnerCanStepItWithoutTheClock) {
  machine->clockDel();
  machine->configure();
  settle();
  EXPECT_EQ(machine->state(), State::Resetting);

  for (int step = 0; step < 3; ++step) {
    machine->handleState();
    loop.clock()->sleep(0.001);
  }
  EXPECT_EQ(machine->state(), State::Configured);
}

TEST_F(NtbConfigSm, AFailedOperationHoldsItForTwoSecondsAndUntilTheNextStep) {
  for (const auto operation : {Reset, Lock, Configure}) {
    SCOPED_TRACE(static_cast<int>(operation));
    plugIn();
    chip->ntb().outcomeIs(operation, Outcome::Failing, 1);
    machine->configure();
    loop.runFor(1.9);
    machine->handleState();
    EXPECT_EQ(machine->state(), State::Failed);
    EXPECT_EQ(operations().back(), operation);

    loop.runFor(0.2);
    EXPECT_EQ(machine->state(), State::Failed);
    machine->handleState();
    settle();
    EXPECT_EQ(machine->state(), State::Configured);
  }
}

TEST_F(NtbConfigSm, AFailedUpdateIsNotReleasedToTheSwitch) {
  machine->updateSucceeds = false;
  machine->configure();
  settle();
  EXPECT_EQ(machine->state(), State::Failed);
  EXPECT_THAT(operations(), ElementsAre(Reset, Lock));
  EXPECT_EQ(machine->updates, 1);
}

TEST_F(NtbConfigSm, AFailureAfterALongWaitStartsOverOnceTheSwitchIsBack) {
  chip->ntb().outcomeIs(Lock, Outcome::Stuck, 1);
  machine->lock();
  loop.runFor(2.1);
  ASSERT_EQ(machine->state(), State::Locking);

  constexpr U32 status = 0x16000;
  chip->poke<U16>(status, 0);  // Not available.
  settle();
  EXPECT_EQ(machine->state(), State::Init);
  EXPECT_THAT(operations(), ElementsAre(Reset, Lock));

  chip->poke<U16>(status, 2);  // Locked.
  settle();
  EXPECT_EQ(machine->state(), State::Locked);
  EXPECT_THAT(operations(), ElementsAre(Reset, Lock, Reset, Lock));
}

TEST_F(NtbConfigSm, ASwitchThatIgnoresOperationsGetsOneRestartPerCall) {
  chip->ntb().outcomeIs(Reset, Outcome::Ignored);
  chip->ntb().outcomeIs(Lock, Outcome::Ignored);
  loop.runFor(3.0);
  machine->configure();
  EXPECT_EQ(machine->state(), State::Failed);
  EXPECT_THAT(operations(), ElementsAre(Reset, Lock, Reset, Lock));

  loop.runFor(3.0);
  machine->handleState();
  EXPECT_EQ(machine->state(), State::Failed);
  EXPECT_EQ(operations().size(), 6U);
}

TEST_F(NtbConfigSm, AFollowerMayDropItInTheMiddleOfAStep) {
  machine->configure();
  settle();
  const auto following = machine->stateChanged().subscriberAdd([&] { machine.reset(); });
  machine->reconfigure();
  settle();
  EXPECT_THAT(operations(), ElementsAre(Reset, Lock, Configure, Lock));
}

TEST_F(NtbConfigSm, WithoutAViewItTakesNoStep) {
  const auto idle = Nubo::make<Machine>(nullptr);
  idle->configure();
  EXPECT_EQ(idle->state(), State::Init);
  EXPECT_FALSE(idle->localPartId().isValid());
}

}  // namespace
}  // namespace Microsemi::NTB
