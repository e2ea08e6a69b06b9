/*
 * Checks how the event loop fires timers, runs timer tasks and reports readable descriptors, on
 * simulated time except in the last test. Handlers from note() append a letter and the seconds
 * since the fixture began, so a single list shows both order and time.
 */
#include <unistd.h>

#include "platform/loop/FileDescriptor.h"
#include "platform/loop/TimerTask.h"
#include "support/Sandbox.h"

namespace Oxel {
namespace {

using testing::ElementsAre;
using testing::Pair;

class Loop : public Testing::SandboxTest {
 protected:
  /// A descriptor that stays readable.
  static Nubo::Ptr<FileDescriptor> readableFile() {
    // With the write end closed, the read end is at end of file, which counts as readable for as
    // long as it is open.
    std::array<int, 2> ends{};
    EXPECT_EQ(::pipe(ends.data()), 0);
    ::close(ends[1]);
    auto file = fileDescriptorFactory("pipe");
    file->descriptorIs(ends[0]);
    return file;
  }

  std::function<void()> note(char name) {
    return [this, name] { fired.emplace_back(name, System::currentTime() - start); };
  }

  const Seconds start = System::currentTime();
  std::vector<std::pair<char, Seconds>> fired;
};

TEST_F(Loop, TimersFireFromTheLoopByTimeAndThenInArmingOrder) {
  Timer a(nullptr, note('a'));
  Timer b(nullptr, note('b'));
  Timer overdue(nullptr, note('o'));
  Timer disarmed(nullptr, note('d'));
  Timer last(nullptr, note('l'));
  a.armIn(1);
  b.armIn(2);
  // Arming again replaces the first deadline and moves a behind b, so of the two due at 2, b fires
  // first.
  a.armIn(2);
  disarmed.armIn(1);
  disarmed.disarm();
  // A deadline in the past does not fire on the spot but in the next pass, at time 0.
  overdue.timeMinIs(start - 5);
  last.armIn(4);
  EXPECT_THAT(fired, testing::IsEmpty());

  loop.runFor(3);
  EXPECT_THAT(fired, ElementsAre(Pair('o', 0), Pair('b', 2), Pair('a', 2)));
  EXPECT_EQ(System::currentTime(), start + 3);
  loop.runFor(1);
  EXPECT_THAT(fired.back(), Pair('l', 4));
}

TEST_F(Loop, AttachingRunsTheHandlerOnceAndSleepingFiresNothing) {
  Timer timer(nullptr, note('t'));
  timer.armIn(1);
  timer.notifierIs(loop.clock());
  // Sleeping moves the clock past the deadline at 1 without firing, so the handler runs at 2, in
  // the next pass.
  loop.clock()->sleep(2);
  EXPECT_THAT(fired, ElementsAre(Pair('t', 0)));
  loop.runFor(0);
  EXPECT_THAT(fired, ElementsAre(Pair('t', 0), Pair('t', 2)));
}

TEST_F(Loop, ATaskMayDropItselfAndAnotherThatIsDue) {
  const auto scheduler = Nubo::make<Kelvo::TaskScheduler>();
  std::vector<Nubo::Ptr<Kelvo::TimerTask>> tasks;
  std::vector<Nubo::Subscription> subscriptions;
  for (const char name : {'a', 'b'}) {
    tasks.push_back(Nubo::make<Kelvo::TimerTask>(scheduler, 3, "task"));
    tasks.back()->scheduleTaskDelay(15);
    subscriptions.push_back(tasks.back()->run().subscriberAdd([&, name] {
      // Frees the running task and the other due one in mid-handler. The closure must outlive
      // this, since name is still read on the next line.
      tasks.clear();
      note(name)();
    }));
  }
  loop.runFor(60);
  EXPECT_THAT(fired, ElementsAre(Pair('a', 15)));
}

TEST_F(Loop, DescriptorsAreLevelTriggeredAndNotStarvedByTimers) {
  // Always due again, so a loop that served timers first until none was left would never reach the
  // descriptor.
  Timer busy(nullptr, [&] { busy.armIn(0); });
  busy.armIn(0);
  const auto file = readableFile();
  int notified = 0;
  const auto readable = file->readable().subscriberAdd([&] { ++notified; });
  // Nobody reads from the pipe, so three notifications show that readiness is reported again in
  // later passes.
  EXPECT_TRUE(loop.runUntil([&] { return notified == 3; }, 1));

  busy.disarm();
  file->notifyOnReadableIs(false);
  loop.runFor(1);
  file->close();
  file->close();
  file->notifyOnReadableIs(true);
  loop.runFor(1);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(file->descriptor(), -1);
}

TEST_F(Loop, ADescriptorClosedInThisPassOrHeardByNobodyIsLeftAlone) {
  const auto first = readableFile();
  const auto second = readableFile();
  const auto unheard = readableFile();
  // Both files are readable in the same pass; the second is closed before its turn and must not be
  // notified.
  const auto closer = first->readable().subscriberAdd([&] {
    first->close();
    second->close();
  });
  const auto late = second->readable().subscriberAdd(note('s'));
  loop.runFor(1);
  EXPECT_THAT(fired, testing::IsEmpty());
}

TEST(RealClock, SleepsUntilTheDeadlineAndNoLonger) {
  Testing::Sandbox sandbox(Clock::Source::Real);
  const Seconds deadline = System::currentTime() + 0.05;
  Seconds firedAt = 0;
  Timer timer(nullptr, [&] { firedAt = System::currentTime(); });
  timer.timeMinIs(deadline);
  // The condition is tested once before the first pass, which brings this to 0. Ending at 1 means
  // one pass slept right up to the deadline, without waking early or spinning.
  int passes = -1;
  EXPECT_TRUE(sandbox.loop.runUntil([&] { return ++passes, firedAt != 0; }, 60));
  EXPECT_GE(firedAt, deadline);
  EXPECT_EQ(passes, 1);
}

}  // namespace
}  // namespace Oxel
