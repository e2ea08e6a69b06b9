// An agent runs for years, so its steady service must leave nothing behind.
#include <malloc.h>

#include "support/AgentRig.h"
#include "support/Sandbox.h"

// Null unless a sanitizer has taken the place of malloc.
// NOLINTNEXTLINE(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

namespace Testing {
namespace {

std::size_t heapInUse() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const auto heap = ::mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

using IdleAgent = SandboxTest;

TEST_F(IdleAgent, DoesNotGrowInADay) {
  constexpr Nubo::Duration day = 24 * 3600;
  constexpr std::size_t allocatorSlack = 4096;  // What malloc keeps at hand counts as in use.
  AgentRig rig;
  auto& sw = rig.addSwitch(1);
  sw.addInputPin("present", 0);
  rig.launch();
  loop.runFor(60.2);  // Between two polls.

  const auto nodes = Nubo::Node::liveCount();
  const auto timers = loop.clock()->armedTimers();
  const auto heap = heapInUse();
  loop.runFor(day);
  EXPECT_LE(heapInUse(), heap + allocatorSlack);
  EXPECT_EQ(Nubo::Node::liveCount(), nodes);
  EXPECT_EQ(loop.clock()->armedTimers(), timers);

  // And all three pollers are still at work.
  sw.chip().pin(0).value = true;
  sw.port("dsp0").events = 1;
  sw.port("dsp0").recordTraining(0);
  loop.runFor(5.0);
  EXPECT_EQ(rig.pinStatus("present")->value(), 1U);
  EXPECT_EQ(sw.port("dsp0").events, 0U);
  EXPECT_THAT(sw.port("dsp0").trainingLog(), testing::IsEmpty());
}

}  // namespace
}  // namespace Testing
