/*
 * Runs the memory-mapped driver against the mailbox of a simulated switch and checks its register
 * accesses, its timing and the statuses that a requester hears. An enqueue leaves the mailbox
 * alone until the loop runs, so a test can still adjust a request after enqueueing it. Offsets in
 * the window are 0 for the input, 0x400 for the output, 0x800 for the command, 0x804 for the
 * status and 0x808 for the result.
 */
#include <numeric>

#include "Channel.h"
#include "platform/runtime/Child.h"
#include "support/RecordingWindow.h"

namespace Microsemi::MRPC {
namespace {

using enum Status;
using Sim::Behaviour;
using testing::ElementsAre;
using testing::IsEmpty;

/// A window in front of the mailbox whose first status read after each command write goes
/// unanswered, and so reads all ones.
class LosingWindow : public Testing::RecordingWindow {
 public:
  using RecordingWindow::RecordingWindow;

 private:
  // The offset is compared first, so reads of other registers do not use up the loss. A lost read
  // never reaches the base class and is not recorded either.
  U64 load(U32 offset, unsigned width) override {
    if (offset == 0x804 && std::exchange(losing_, false)) return 0xFFFFFFFF;
    return RecordingWindow::load(offset, width);
  }

  // Once armed, the loss stays armed through writes to other registers until a status read takes
  // it. The status read before the first command is answered normally.
  void store(U32 offset, unsigned width, U64 value) override {
    losing_ = losing_ || offset == 0x800;
    RecordingWindow::store(offset, width, value);
  }

  bool losing_ = false;
};

class MmioDriverTest : public ChannelTest {
 protected:
  /// Another writer of the mailbox starts a command.
  void startForeignCommand(const Behaviour& behaviour) {
    // The behaviour is limited to the next command, so that those the driver sends later are
    // answered as usual.
    mailbox.behaviourIs(behaviour, Sim::nth(1));
    // Written through a window of its own, so the driver can learn of the command from the status
    // register alone. The word is the echo code 0x41 with bit 16 set, as the driver writes it too.
    openMailbox()->write<U32>(0x800, 0x10041);
  }
};

TEST_F(MmioDriverTest, CopiesWithTheWidestAlignedAccesses) {
  const auto window = Nubo::make<Testing::RecordingWindow>(openMailbox());
  MmioRegs regs("regs", window);
  std::array<U8, 1024> bytes{};
  std::iota(bytes.begin(), bytes.end(), 1);

  const struct {
    U32 offset;
    U32 size;
    std::vector<Nubo::String> accesses;
  } cases[] = {
      {1, 0, {}},
      {0, 4, {"w32 0x0"}},
      {4, 5, {"w32 0x4", "w8 0x8"}},
      {1, 3, {"w8 0x1", "w16 0x2"}},
      {4, 3, {"w16 0x4", "w8 0x6"}},
      {1023, 1, {"w8 0x3ff"}},
      {1, 22, {"w8 0x1", "w16 0x2", "w32 0x4", "w64 0x8", "w32 0x10", "w16 0x14", "w8 0x16"}},
  };
  // An access is as wide as both the alignment of the offset and the bytes left allow. For 22
  // bytes from offset 1 that gives 1, 2, 4 and 8 bytes up to 0x10, and then 4, 2 and 1 for the
  // remaining seven.
  for (const auto& test : cases) {
    regs.writeInput(bytes.data(), test.offset, test.size);
    EXPECT_EQ(window->takeAccesses(), test.accesses);
    for (U32 i = 0; i < test.size; ++i) EXPECT_EQ(chip.peek<U8>(test.offset + i), i + 1);
  }
  regs.writeInput(bytes.data(), 0, 1024);
  // 1024 bytes in accesses of eight.
  EXPECT_EQ(window->takeAccesses().size(), 128U);

  // The lowest byte, 0x11, lies at 0x400, so a read from offset 1 starts with 0x22. The 8 at the
  // end of the expected bytes is left from the fill above and shows that nothing is written behind
  // the seventh.
  chip.poke<U64>(0x400, 0x8877665544332211);
  regs.readOutput(bytes.data(), 1, 7);
  EXPECT_THAT(window->takeAccesses(), ElementsAre("r8 0x401", "r16 0x402", "r32 0x404"));
  EXPECT_THAT(std::vector(&bytes[0], &bytes[8]),
              ElementsAre(0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 8));

  // Just behind the input lies the output, and behind that the command register.
  EXPECT_DEATH(regs.writeInput(bytes.data(), 1021, 4), "MRPCRegs::input");
  // In 32 bits 8 + 0xFFFFFFFC wraps round to 4, so a check of the sum alone would let this pass.
  EXPECT_DEATH(regs.readOutput(bytes.data(), 8, 0xFFFFFFFC), "MRPCRegs::output");
}

TEST_F(MmioDriverTest, WritesTheInputBeforeTheCommandAndLooksTwiceBeforeItWaits) {
  const auto window = Nubo::make<Testing::RecordingWindow>(openMailbox());
  driver = mmioDriverFactory(window);
  // Half a millisecond outlasts both looks in the first pass but is over by the first timed poll.
  mailbox.behaviourIs(Behaviour::slow(0.0005));
  enqueue(*driver);
  loop.runFor(0);
  // The first status read makes sure that the mailbox is free. The input has to be there before
  // the command, since writing the command starts the firmware.
  EXPECT_THAT(window->takeAccesses(),
              ElementsAre("r32 0x804", "w32 0x0", "w32 0x800", "r32 0x804", "r32 0x804"));
  loop.runFor(1);
  EXPECT_THAT(window->takeAccesses(), ElementsAre("r32 0x804", "r32 0x808", "r32 0x400"));
}

TEST_F(MmioDriverTest, AnUnansweredReadRightAfterTheCommandIsTriedAgain) {
  driver = mmioDriverFactory(Nubo::make<LosingWindow>(openMailbox()));
  const Seconds start = loop.clock()->time();
  const auto request = enqueue(*driver);
  loop.runFor(0);
  // The second look finds the command done in the same pass, so neither an in-progress status nor
  // a fault is published for the lost read.
  EXPECT_THAT(request->heard, ElementsAre(MRPC_STAT_DONE));
  EXPECT_TRUE(request->echoed());
  EXPECT_EQ(loop.clock()->time(), start);
}

TEST_F(MmioDriverTest, StartsInTheNextPassAndRunsItsQueueInOrderWithoutWaiting) {
  mailbox.recordingIs(true);
  const auto first = enqueue(*driver, 1);
  const auto second = enqueue(*driver, 2);
  Nubo::Ptr<WordRequest> third;
  // Enqueued from within a completion, while the second request is already waiting, so it has to
  // come third.
  first->onFinish = [&] { third = enqueue(*driver, 3); };
  EXPECT_THAT(mailbox.commands(), IsEmpty());

  // Counting from -1, the condition first holds at its second check, and all three commands have
  // to be finished by then.
  int passes = -1;
  loop.runUntil([&] { return ++passes == 1; }, 0);
  ASSERT_TRUE(first->echoed() && second->echoed() && third->echoed());
  EXPECT_THAT(mailbox.commands().at(1).input, ElementsAre(2, 0, 0, 0));
  EXPECT_EQ(driver->regs()->command(), 0x10041U);
  EXPECT_EQ(driver->since(), 0.0);
  EXPECT_EQ(loop.clock()->armedTimers(), 0U);
}

TEST_F(MmioDriverTest, ReportsEveryOutcomeAndThenGoesOn) {
  constexpr U32 none = 0xFFFFFFFF;
  const struct {
    Behaviour behaviour;
    std::vector<Status> heard;
    U32 result;
    bool acceptsOutput = true;
  } cases[] = {
      {Behaviour::slow(0.5), {MRPC_STAT_INPROGRESS, MRPC_STAT_DONE}, 0},
      {Behaviour::slow(9.999), {MRPC_STAT_INPROGRESS, MRPC_STAT_DONE}, 0},
      {Behaviour::slow(10.5), {MRPC_STAT_INPROGRESS, MRPC_STAT_TIMEOUT, MRPC_STAT_DONE}, 0},
      {Behaviour::late(), {MRPC_STAT_INPROGRESS, MRPC_STAT_TIMEOUT, MRPC_STAT_DONE}, 0},
      {{}, {MRPC_STAT_FAULT}, 0, false},
      {Behaviour::refusing(5), {MRPC_STAT_DONE}, 5},
      {Behaviour::error(), {MRPC_STAT_ERROR}, none},
      {{.status = 0}, {MRPC_STAT_FAULT}, none},
  };
  for (const auto& test : cases) {
    // `test` refers into the array, so the difference of the addresses is the index of the case.
    SCOPED_TRACE(&test - cases);
    mailbox.behaviourIs(test.behaviour, Sim::nth(1));
    const auto request = enqueue(*driver);
    request->acceptsOutput = test.acceptsOutput;
    const auto next = enqueue(*driver, 7);
    // Long enough for the slowest case: a command of 10.5 s is past the time-out and is noticed by
    // the poll at about 15 s.
    loop.runFor(30);
    EXPECT_EQ(request->heard, test.heard);
    EXPECT_EQ(request->completion()->result(), test.result);
    // The output is read only after a result of 0. The request that rejects its output has
    // therefore read it, and faults with a result of 0 all the same.
    EXPECT_EQ(request->output.has_value(), test.result == 0);
    EXPECT_TRUE(next->echoed());
  }
}

TEST_F(MmioDriverTest, ACommandTimesOutJustAfterTenSecondsAndIsThenPolledEveryFive) {
  mailbox.behaviourIs(Behaviour::stuck());
  const auto request = enqueue(*driver);
  // Lets the driver write the command, so that `start` is the moment from which the ten seconds
  // count.
  loop.runFor(0);
  const Seconds start = loop.clock()->time();
  loop.runFor(9.999);
  EXPECT_THAT(request->heard, ElementsAre(MRPC_STAT_INPROGRESS));
  EXPECT_FALSE(driver->timedOut());
  loop.runFor(0.002);
  EXPECT_THAT(request->heard, ElementsAre(MRPC_STAT_INPROGRESS, MRPC_STAT_TIMEOUT));
  EXPECT_TRUE(driver->timedOut());

  loop.runFor(1);
  mailbox.finish();
  loop.runUntil([&] { return request->echoed(); }, 10);
  // The firmware finishes at about 11 s, but the next look comes five seconds after the one at
  // 10.001 s.
  EXPECT_NEAR(loop.clock()->time() - start, 15.001, 1e-6);
}

TEST_F(MmioDriverTest, ACodeAboveSixteenBitsNeverReachesTheFirmware) {
  mailbox.recordingIs(true);
  const auto invalid = enqueue(*driver, 0, Command::MRPC_INVALID);
  // The largest code that fits in sixteen bits is still sent, and it is the one command that the
  // mailbox records.
  enqueue(*driver, 0, Command{0xFFFF});
  loop.runFor(0);
  EXPECT_THAT(invalid->heard, ElementsAre(MRPC_STAT_FAULT));
  EXPECT_THAT(mailbox.commands(), ElementsAre(testing::Field(&Sim::Command::code, 0xFFFF)));
}

TEST_F(MmioDriverTest, DoneWithoutAResultIsStillRunning) {
  // A result of all ones stands for none yet, so the driver keeps polling although the status says
  // done, and the next request has to wait.
  mailbox.behaviourIs(Behaviour::refusing(0xFFFFFFFF), Sim::nth(1));
  const auto request = enqueue(*driver);
  const auto next = enqueue(*driver);
  loop.runFor(60);
  EXPECT_THAT(next->heard, IsEmpty());

  chip.poke<U32>(0x808, 5);
  // One polling interval is enough to notice the result that was just put into the register.
  loop.runFor(5);
  EXPECT_THAT(request->heard, ElementsAre(MRPC_STAT_INPROGRESS, MRPC_STAT_TIMEOUT, MRPC_STAT_DONE));
  EXPECT_TRUE(next->echoed());
}

TEST_F(MmioDriverTest, PollsAfterHalfTheElapsedTimeWithinItsLimits) {
  // The polls come at 1, 2, 3, 4.5, 6.75 ms and so on up to 9.9758 s, then just after the time-out,
  // at 10.001 s, and every 5 s from there.
  const std::pair<Nubo::Duration, Nubo::Duration> cases[] = {
      {0.0001, 0.001}, {0.0015, 0.002}, {0.005, 0.00675}, {9.97, 9.9758}, {102, 105.001}};
  // A command of 5 ms is missed by the poll at 4.5 ms and noticed half of that later, at 6.75 ms.
  // Half of 1 ms would be too short a wait, so the second poll comes a whole millisecond after the
  // first. For 102 s the polls run 10.001 + 5 * n, and n = 19 is the first to come late enough.
  for (const auto& [duration, noticedAfter] : cases) {
    mailbox.behaviourIs(Behaviour::slow(duration));
    const Seconds start = loop.clock()->time();
    const auto request = enqueue(*driver);
    loop.runUntil([&] { return request->echoed(); }, 200);
    EXPECT_NEAR(loop.clock()->time() - start, noticedAfter, noticedAfter * 1e-4);
  }
}

TEST_F(MmioDriverTest, WaitsForTheEndOfSomebodyElsesCommand) {
  startForeignCommand(Behaviour::slow(5));
  const auto request = enqueue(*driver);
  loop.runFor(4.9);
  // Not even an in-progress status is published, because the request's own command has not been
  // written yet.
  EXPECT_THAT(request->heard, IsEmpty());
  loop.runFor(3);
  EXPECT_TRUE(request->echoed());
}

TEST_F(MmioDriverTest, OnlyTheFirstOfTheRequestsWakesTheDriver) {
  const auto window = Nubo::make<Testing::RecordingWindow>(openMailbox());
  driver = mmioDriverFactory(window);

  // Behind a command of its own,
  mailbox.behaviourIs(Behaviour::slow(1), Sim::nth(1));
  const auto running = enqueue(*driver, 1);
  loop.runFor(0.5);
  // Drops what the first command caused, so that the next check sees the effect of the second
  // enqueue alone.
  window->takeAccesses();
  const auto next = enqueue(*driver, 2);
  loop.runFor(0);
  EXPECT_THAT(window->takeAccesses(), IsEmpty());
  loop.runFor(1);
  EXPECT_TRUE(running->echoed() && next->echoed());

  // and behind somebody else's, whose wait counts from the first request on.
  startForeignCommand({.status = 3});
  const auto first = enqueue(*driver);
  loop.runFor(0);
  const Seconds since = driver->since();
  loop.runFor(6);
  window->takeAccesses();
  const auto second = enqueue(*driver);
  loop.runFor(0);
  EXPECT_THAT(window->takeAccesses(), IsEmpty());
  EXPECT_EQ(driver->since(), since);
  loop.runFor(4);
  EXPECT_THAT(first->heard, IsEmpty());
  // The wait belongs to the queue and not to a single request: the second fails together with the
  // first, although it came six seconds later.
  loop.runFor(5);
  EXPECT_THAT(first->heard, ElementsAre(MRPC_STAT_FAULT));
  EXPECT_THAT(second->heard, ElementsAre(MRPC_STAT_FAULT));
}

TEST_F(MmioDriverTest, GivesUpOnABusyFirmwareAndStartsANewWaitForLaterRequests) {
  startForeignCommand({.status = 3});
  const auto first = enqueue(*driver);
  // Its second request is enqueued while the first batch is being failed. It must not fall with
  // that batch, or the driver would go on failing new requests without end; it gets a wait of its
  // own, and so finishes after some 15 s more.
  EndlessRequester retrying(*driver);
  loop.runFor(10);
  EXPECT_THAT(first->heard, IsEmpty());

  loop.runFor(5);
  EXPECT_THAT(first->heard, ElementsAre(MRPC_STAT_FAULT));
  EXPECT_EQ(retrying.finished, 1U);
  loop.runFor(15);
  EXPECT_EQ(retrying.finished, 2U);
}

TEST_F(MmioDriverTest, AWaitEndsWithItsLastRequest) {
  mailbox.behaviourIs(Behaviour::stuck());
  const auto lost = enqueue(*driver);
  loop.runFor(1);
  // Now the reads go unanswered for good, which ends a running command with a fault.
  chip.absent = true;
  loop.runFor(1);
  EXPECT_THAT(lost->heard, ElementsAre(MRPC_STAT_INPROGRESS, MRPC_STAT_FAULT));
  EXPECT_EQ(driver->since(), 0.0);

  enqueue(*driver);
  loop.runFor(1);
  // Emptying the queue must also end the wait. Otherwise the minute below would count against the
  // later request, and it would fail at once instead of after its own 10 to 15 s.
  driver->rqDelAll();
  loop.runFor(60);
  const auto later = enqueue(*driver);
  loop.runFor(10);
  EXPECT_THAT(later->heard, IsEmpty());
  loop.runFor(5);
  EXPECT_THAT(later->heard, ElementsAre(MRPC_STAT_FAULT));
  EXPECT_EQ(driver->since(), 0.0);
}

TEST_F(MmioDriverTest, ARequesterThatNeverStopsStillLetsTheLoopRun) {
  EndlessRequester requester(*driver);
  // The condition is checked between passes, so a driver that worked through the queue until it
  // was empty would never get back to it.
  EXPECT_TRUE(loop.runUntil([&] { return requester.finished > 1000; }, 0));
}

TEST_F(MmioDriverTest, ADriverThatHasGoneCompletesNothingMore) {
  struct Owner : Nubo::Node {
    Nubo::Child<MmioDriver> driver{this};
  } owner;
  owner.driver = mmioDriverFactory(openMailbox());
  // The driver is destroyed from inside a completion that it is itself publishing, and must not go
  // on to the queued request afterwards.
  enqueue(*owner.driver.get())->onFinish = [&] { owner.driver.reset(); };
  const auto queued = enqueue(*owner.driver.get());
  loop.runFor(1);
  EXPECT_THAT(queued->heard, IsEmpty());

  mailbox.behaviourIs(Behaviour::slow(2));
  const auto inFlight = enqueue(*driver);
  loop.runFor(1);
  // With a command in flight a poll is still due. It must go with the driver: twenty seconds later
  // not even a time-out has been published.
  driver.reset();
  loop.runFor(20);
  EXPECT_THAT(inFlight->heard, ElementsAre(MRPC_STAT_INPROGRESS));
}

}  // namespace
}  // namespace Microsemi::MRPC
