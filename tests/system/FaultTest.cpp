// The whole system under faults. A seed picks an agent, its switches and a run of disturbances;
// when those have ended, the system has to come right by itself.
//
//   TARNWELL_SEEDS=1-10000 system-tests   plays that range
//   TARNWELL_SEEDS=42-42 system-tests     replays one seed, and tells its story
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Disturbances.h"
#include "Expectations.h"

namespace Faults {
namespace {

constexpr auto defaultSeeds = "1-300";
/// On the real clock. Only a seed that spins or hangs comes near it.
constexpr unsigned secondsPerSeed = 30;

/// Returns the story. The sandbox looks for what the run has left behind.
std::vector<Nubo::String> play(U64 seed, Tally& tally, bool aloud = false) {
  Testing::Sandbox sandbox;
  World world(sandbox, seed, tally, aloud);
  disturb(world);
  expectRecovery(world);
  return world.story();
}

/// Shared with the process that plays the seeds, so that it outlasts a crash.
struct Progress {
  U64 seed;
  Tally sights{};
  Tally seedsWithSight{};
};

/// Goes on from `progress.seed`, and ends the process at the first seed that fails or throws.
[[noreturn]] void playUpTo(U64 last, Progress& progress) noexcept {
  const auto& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
  const int earlierFailures = result.total_part_count();
  for (; progress.seed <= last; ++progress.seed) {
    ::alarm(secondsPerSeed);
    Tally tally;
    play(progress.seed, tally);
    if (result.total_part_count() != earlierFailures) std::exit(EXIT_FAILURE);
    for (U8 i = 0; i < Tally::size; ++i) {
      const auto sight = static_cast<Sight>(i);
      progress.sights[sight] += tally[sight];
      progress.seedsWithSight[sight] += tally[sight] != 0 ? 1 : 0;
    }
  }
  std::exit(EXIT_SUCCESS);
}

/// Plays in a child process, so that a crash, a hang or a sanitizer's report names its seed too.
Progress playRange(U64 first, U64 last) {
  void* shared =
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  NUBO_ASSERT(shared != MAP_FAILED);
  auto& progress = *new (shared) Progress{first};
  for (; progress.seed <= last; ++progress.seed) {
    const U64 start = progress.seed;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) playUpTo(last, progress);
    int status = 0;
    NUBO_ASSERT(child > 0 && ::waitpid(child, &status, 0) == child);
    if (status == 0) break;
    // Leaked memory shows only as the process ends.
    const U64 from = progress.seed > last ? start : progress.seed;
    ADD_FAILURE() << fmt::format("To replay: TARNWELL_SEEDS={}-{}", from,
                                 std::min(progress.seed, last));
  }
  const Progress outcome = progress;
  ::munmap(shared, sizeof(Progress));
  return outcome;
}

TEST(FaultTest, TheSystemComesRightAfterAnyRunOfDisturbances) {
  const char* chosen = std::getenv("TARNWELL_SEEDS");
  U32 first = 0;
  U32 last = 0;
  char more = 0;
  ASSERT_TRUE(std::sscanf(chosen ? chosen : defaultSeeds, "%u-%u%c", &first, &last, &more) == 2 &&
              first <= last)
      << "TARNWELL_SEEDS is to be FIRST-LAST";

  if (first == last) {  // In this process, where a debugger can follow.
    fmt::print("TARNWELL_SEEDS={}-{}\n", first, last);
    Tally tally;
    play(first, tally, true);
    return;
  }

  const auto outcome = playRange(first, last);
  for (U8 i = 0; i < Tally::size; ++i) {
    const auto sight = static_cast<Sight>(i);
    fmt::print("{:<22} {:>7} in {:>5} seeds\n", sight, outcome.sights[sight],
               outcome.seedsWithSight[sight]);
    if (!chosen && sight < Sight::excusedAsInert) {
      EXPECT_GE(outcome.seedsWithSight[sight], 5U) << sight;
    }
  }
}

TEST(FaultTest, ASeedPlaysTheSameEveryTime) {
  Tally tally;
  for (U64 seed = 1; seed <= 5; ++seed) EXPECT_EQ(play(seed, tally), play(seed, tally));
}

}  // namespace
}  // namespace Faults
