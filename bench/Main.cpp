// tarnwell-bench: prints one "name value" line for each figure, or only for those that are named.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "Bench.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Root.h"
#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"
#include "support/Plugins.h"

namespace Bench {
namespace {

struct Figure {
  std::string_view name;
  double (*measure)();
  int decimals;
};

constexpr std::array<Figure, 4> figures{{
    {"socket_ratio", socketRatio, 3},
    {"scale_ratio", scaleRatio, 3},
    {"switchover_ratio", switchoverRatio, 4},
    {"time_compression", timeCompression, 0},
}};

/// A directory for the sockets and the plug-ins.
class PrivateRoot {
 public:
  PrivateRoot() {
    require(::mkdtemp(path_.data()) != nullptr, "a temporary directory can be made");
    Nubo::rootIs(path_);
  }
  PrivateRoot(const PrivateRoot&) = delete;
  PrivateRoot& operator=(const PrivateRoot&) = delete;
  ~PrivateRoot() { std::filesystem::remove_all(path_); }

 private:
  Nubo::String path_ = std::filesystem::temp_directory_path() / "tarnwell-XXXXXX";
};

Seconds timeOf(clockid_t clock) {
  timespec time{};
  ::clock_gettime(clock, &time);
  return static_cast<Seconds>(time.tv_sec) + static_cast<Seconds>(time.tv_nsec) * 1e-9;
}

void run(const std::set<std::string_view>& chosen) {
  for (const auto name : chosen) {
    require(std::ranges::count(figures, name, &Figure::name) != 0,
            fmt::format("{} is the name of a figure", name));
  }
  const PrivateRoot root;
  Testing::installSimPlugins();
  // The texts are made as in service, but no terminal has a say in the figures.
  Oxel::traceSinkIs([](const auto&...) {});
  Oxel::logSinkIs([](const auto&...) {});

  for (const auto& figure : figures) {
    if (!chosen.empty() && !chosen.contains(figure.name)) continue;
    fmt::print("{} {:.{}f}\n", figure.name, figure.measure(), figure.decimals);
    std::fflush(stdout);
  }
}

}  // namespace

void require(bool holds, std::string_view claim) {
  if (!holds) throw std::runtime_error(fmt::format("it is not true that {}", claim));
}

Seconds wallTime() { return timeOf(CLOCK_MONOTONIC); }

Seconds cpuTime() { return timeOf(CLOCK_PROCESS_CPUTIME_ID); }

double median(std::vector<double> samples) {
  NUBO_ASSERT(!samples.empty());
  const auto middle = samples.begin() + std::ssize(samples) / 2;
  std::ranges::nth_element(samples, middle);
  return *middle;
}

void explain(std::string_view text) { fmt::print(stderr, "tarnwell-bench: {}\n", text); }

}  // namespace Bench

int main(int argc, char** argv) try {
  Bench::run({argv + 1, argv + argc});
  return EXIT_SUCCESS;
} catch (const std::exception& error) {
  Bench::explain(error.what());
  return EXIT_FAILURE;
}
