// The figures that take one process: the whole agent, and the simulated chassis around it.

#include <deque>

#include "Bench.h"
#include "FullSwitch.h"
#include "platform/loop/ActivityManager.h"

namespace Bench {
namespace {

using Source = Oxel::Clock::Source;
using Testing::AgentRig;

/// Long enough for every port's bind and first training log, and for a poll of the inputs.
constexpr Nubo::Duration bringUpTime = 3.0;

Oxel::ActivityManager& loopOn(Source source) {
  auto& loop = Oxel::activityManager();
  loop.clock()->sourceIs(source);
  return loop;
}

/// From the agent's launch on; the configuration and the hardware are there before it.
Seconds bringUpCpuTime(unsigned switchCount) {
  auto& loop = loopOn(Source::Virtual);
  AgentRig rig;
  std::deque<FullSwitch> switches;
  while (switches.size() < switchCount) switches.emplace_back(rig);
  loop.runFor(0);

  const Seconds start = cpuTime();
  rig.launch();
  loop.runFor(bringUpTime);
  const Seconds used = cpuTime() - start;

  for (const auto& sw : switches) {
    sw.requirePortsUp();
    sw.requirePinsFollowed();
  }
  return used;
}

/// From the start of the stage "PCIEAcquired" to its completion, by the clock of `source`.
Nubo::Duration switchoverDuration(Source source) {
  auto& loop = loopOn(source);
  AgentRig rig(Testing::Role::StandbySlice);
  const FullSwitch sw(rig);
  rig.launch();
  loop.runFor(0.1);
  sw.requirePortsWithPeer();

  std::map<Stage::Progress, Seconds> reached;
  const auto progress = rig.stageProgress->progressChanged().subscriberAdd([&] {
    reached.try_emplace(rig.stageProgress->progress("PCIEAcquired"), loop.clock()->time());
  });
  rig.framework.switchover()->start();
  require(loop.runUntil([&] { return reached.contains(Stage::Progress::complete); }, 10.0),
          "the stage is completed");

  // A switchover that fails completes the stage too.
  sw.requirePortsUp();
  require(sw.chip().peek<U32>(Sim::Gas::scratchPad(0)) == 0, "the pending mark is cleared");
  return reached.at(Stage::Progress::complete) - reached.at(Stage::Progress::running);
}

}  // namespace

double scaleRatio() {
  constexpr unsigned rounds = 25;
  constexpr unsigned many = 16;
  std::vector<double> alone;
  std::vector<double> together;
  for (unsigned round = 0; round < rounds; ++round) {
    for (unsigned i = 0; i < many; ++i) alone.push_back(bringUpCpuTime(1));
    together.push_back(bringUpCpuTime(many) / many);
  }
  explain(fmt::format("bring-up takes {:.2f} ms of CPU for each of {} switches, {:.2f} ms for one",
                      median(together) * 1e3, many, median(alone) * 1e3));
  return median(together) / median(alone);
}

double switchoverRatio() {
  constexpr unsigned rounds = 9;
  std::vector<double> real;
  std::vector<double> stated;
  for (unsigned round = 0; round < rounds; ++round) {
    stated.push_back(switchoverDuration(Source::Virtual));
    real.push_back(switchoverDuration(Source::Real));
  }
  explain(
      fmt::format("a switchover takes {:.1f} ms on the real clock, {:.1f} ms on the virtual one",
                  median(real) * 1e3, median(stated) * 1e3));
  return median(real) / median(stated);
}

double timeCompression() {
  constexpr unsigned hours = 24;
  constexpr Nubo::Duration hour = 3600;
  auto& loop = loopOn(Source::Virtual);
  AgentRig rig;
  FullSwitch sw(rig);
  rig.launch();
  loop.runFor(bringUpTime);

  // Every hour gives each of the pollers something to find, which shows that it is still at work.
  std::vector<double> taken;
  for (unsigned i = 0; i < hours; ++i) {
    sw.pinsIs(i % 2 == 0 ? 0xFFFF'FFFF : 0);
    sw.disturbPorts();
    const Seconds simulatedStart = loop.clock()->time();
    const Seconds start = wallTime();
    loop.runFor(hour);
    taken.push_back(wallTime() - start);

    require(loop.clock()->time() == simulatedStart + hour, "an hour has passed");
    sw.requirePortsUp();
    sw.requirePinsFollowed();
    sw.requirePortsMonitored();
  }
  explain(fmt::format("a simulated hour takes {:.1f} ms", median(taken) * 1e3));
  return hour / median(taken);
}

}  // namespace Bench
