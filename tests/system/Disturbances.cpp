#include "Disturbances.h"

#include <algorithm>

namespace Faults {
namespace {

using Oxel::System::currentTime;

/// From a moment inside one command to longer than every retry and timeout.
Nubo::Duration someTime(Dice& dice) {
  const auto scale = dice.oneOf({0.003, 0.05, 0.4, 0.4, 1.5, 6.0, 6.0, 20.0});
  return scale * dice.between(1, 100) / 100;
}

const Disturbance& draw(Dice& dice) {
  static const auto lots = [] {
    std::vector<const Disturbance*> all;
    for (const auto kind :
         {hardwareDisturbances(), databaseDisturbances(), softwareDisturbances()}) {
      for (const auto& disturbance : kind) all.insert(all.end(), disturbance.weight, &disturbance);
    }
    return all;
  }();
  return *dice.among(lots);
}

/// Causes disturbances, and repairs each when its time is up.
class Schedule {
 public:
  explicit Schedule(World& world) : world_(world) {}

  void cause(const Disturbance& disturbance) {
    Card& card = world_.dice.among(world_.cards);
    const auto claim = fmt::format(fmt::runtime(disturbance.claim), card.sw.name);
    const auto holdsClaim = [&](const auto& entry) { return entry.second.claim == claim; };
    if (!claim.empty() && std::ranges::any_of(lasting_, holdsClaim)) return;

    auto repair = disturbance.cause(world_, card);
    if (!repair) return;
    Dice& dice = world_.dice;
    const Nubo::Duration time = dice.oneIn(3) ? dice.between(16, 40) : someTime(dice);
    lasting_.emplace(currentTime() + time, Lasting{claim, std::move(repair)});
  }

  /// Lets some time pass, or none, or not even all that is due now.
  void pause() {
    if (world_.dice.oneIn(4)) return world_.runPasses(world_.dice.below(3));
    runUntil(currentTime() + someTime(world_.dice));
  }

  /// Lets what is left run its course, or repairs it in quick succession.
  void finish() {
    if (!lasting_.empty() && world_.dice.oneIn(3)) runUntil(lasting_.rbegin()->first);
    while (!lasting_.empty()) {
      world_.runPasses(world_.dice.below(3));
      repairNext();
    }
  }

 private:
  struct Lasting {
    Nubo::String claim;
    Repair repair;
  };

  void runUntil(Seconds end) {
    while (!lasting_.empty() && lasting_.begin()->first <= end) {
      world_.runFor(lasting_.begin()->first - currentTime());
      repairNext();
    }
    world_.runFor(end - currentTime());
  }

  void repairNext() {
    const auto entry = lasting_.extract(lasting_.begin());
    world_.note("over: {}", entry.mapped().claim);
    entry.mapped().repair();
  }

  World& world_;
  std::multimap<Seconds, Lasting> lasting_;  // By the time of the repair.
};

}  // namespace

void disturb(World& world) {
  Dice& dice = world.dice;
  // A few kinds, met again and again, get further than all of them met once.
  std::vector<const Disturbance*> kinds(dice.between(2, 16));
  for (auto& kind : kinds) kind = &draw(dice);

  Schedule schedule(world);
  const U32 steps = dice.between(5, 40);
  const U32 failOverStep = dice.below(steps + steps / 8);  // Most standbys get their turn.
  for (U32 step = 0; step < steps; ++step) {
    schedule.pause();
    if (step == failOverStep) schedule.cause({failOver, 1, "failover"});
    schedule.cause(*dice.among(kinds));
    // A fault shows only when the agent has work to do.
    if (dice.oneIn(2)) schedule.cause({dice.oneOf({togglePort, togglePort, togglePin}), 1});
  }
  schedule.pause();
  schedule.finish();
}

}  // namespace Faults
