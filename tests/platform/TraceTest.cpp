/*
 * Covers the three ways to leave a record: traces chosen by level, log messages with a rate limit,
 * and a binary ring rendered later. Arguments that look like format directives recur, since they
 * must come out unchanged.
 */
#include "platform/trace/Fastlog.h"
#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"
#include "support/Sandbox.h"

namespace Oxel {
namespace {

using testing::ElementsAre;
using Tracing = Testing::SandboxTest;

const TraceHandle traceHandle{"Test::Inner"};
const LogDescriptor record{"TEST", "port %d of %s is 100%", "", "", 3, 0};

TEST_F(Tracing, OnlySelectedLevelsAreEvaluated) {
  // The name must match as a whole, so "Test" leaves the default level 0. In "2-47" the range 2 to
  // 4 is followed by 7. A later matching entry overrides an earlier one; a slash with nothing
  // after it selects no level, and no slash selects them all.
  const std::pair<const char*, const char*> cases[] = {{"", "0"},
                                                       {"Test", "0"},
                                                       {"Test::*/2-47", "2347"},
                                                       {"*,Test::Inner/", ""},
                                                       {"*/,*Inner", "0123456789"}};
  for (const auto& [selection, levels] : cases) {
    traceLevelsIs(selection);
    Nubo::String evaluated;
    // The argument has a side effect, so the string collects just the levels whose arguments were
    // evaluated.
    for (int level = 0; level <= 9; ++level) TRACE(level, "{}", evaluated += std::to_string(level));
    EXPECT_EQ(evaluated, levels) << selection;
  }
}

TEST_F(Tracing, AMessageGoesToStandardErrorAndItsArgumentsAreNeverAFormat) {
  logSinkIs(nullptr);
  LogHandle handle(record, 0, 1.0, 0, 0);
  testing::internal::CaptureStderr();
  log(handle, "%s%n", "{}");
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::EndsWith(" TEST (severity 3): port %s%n of {} is 100%\n"));
}

TEST_F(Tracing, TheRateLimitBacksOffForEachSubject) {
  // The first argument is the subject. Port 1 is logged at 0, 2 and 6, the gap growing from 2 to 4
  // seconds, while port 2 gets through at 1 on its own account.
  LogHandle handle(record, 2.0, 2.0, 1, 0);
  for (int second = 0; second < 8; ++second) {
    log(handle, 1, second);
    if (second == 1) log(handle, 2, second);
    loop.runFor(1);
  }
  EXPECT_THAT(logs, ElementsAre("TEST: port 1 of 0 is 100%", "TEST: port 2 of 1 is 100%",
                                "TEST: port 1 of 2 is 100%", "TEST: port 1 of 6 is 100%"));
}

TEST_F(Tracing, TheBinaryRingKeepsTheNewestRecords) {
  Fastlog::Handle ring;
  const auto message = ring.registerMessage({"Class", "function", "{}[{}] {}ms", {"p", "si", "d"}});
  // 5000 writes into 4096 places overwrite the oldest 904, so the first record left carries 904.
  for (S32 i = 0; i < 5000; ++i) ring.write(message, Nubo::String("port {}"), i, 0.25);
  const auto records = ring.render();
  ASSERT_EQ(records.size(), 4096U);
  EXPECT_EQ(records.front().text, "port {}[904] 0.25ms");
  EXPECT_EQ(records.back().text, "port {}[4999] 0.25ms");
}

}  // namespace
}  // namespace Oxel
