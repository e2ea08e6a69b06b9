// A private world for one test: the virtual clock, an empty root directory, and the traces and
// operator messages kept for inspection. When it ends it checks that nothing was left behind.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/loop/ActivityManager.h"

namespace Testing {

class Sandbox {
 public:
  explicit Sandbox(Oxel::Clock::Source time = Oxel::Clock::Source::Virtual);
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox();

  Oxel::ActivityManager& loop = Oxel::activityManager();

  /// The text of each trace line. Only level 0 is on until Oxel::traceLevelsIs says otherwise.
  std::vector<Nubo::String> traces;
  /// Each operator message as "NAME: text".
  std::vector<Nubo::String> logs;

  std::size_t tracesWith(std::string_view text) const { return countWith(traces, text); }
  /// Sends the trace lines to `traces`, as from the start, in place of a sink set since.
  void keepTraces();
  std::size_t logsWith(std::string_view text) const { return countWith(logs, text); }

  const Nubo::String& root() const { return root_; }
  /// Writes the file at the absolute `path` under the root, and returns where it really is.
  static Nubo::String writeFile(std::string_view path, std::string_view contents);

  static std::size_t openDescriptors();

 private:
  static std::size_t countWith(const std::vector<Nubo::String>& lines, std::string_view text);

  Nubo::String root_;
  std::size_t nodesBefore_ = Nubo::Node::liveCount();
  std::size_t descriptorsBefore_ = openDescriptors();
};

/// The base of most fixtures. Their members are gone before the sandbox looks for leftovers.
class SandboxTest : public testing::Test, public Sandbox {};

}  // namespace Testing
