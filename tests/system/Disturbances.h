// The things that go wrong in a run, or merely happen at a bad moment.
#pragma once

#include "World.h"

namespace Faults {

/// Ends a disturbance that lasts; empty for one that is over at once.
using Repair = std::function<void()>;

struct Disturbance {
  Repair (*cause)(World& world, Card& card);
  /// How often it is drawn, against the others.
  unsigned weight;
  /// What it holds until its repair: no other disturbance gets the same meanwhile. A "{}" stands
  /// for the switch's name.
  const char* claim = "";
};

std::span<const Disturbance> hardwareDisturbances();
std::span<const Disturbance> databaseDisturbances();
std::span<const Disturbance> softwareDisturbances();

// These have a part in every run.
Repair togglePort(World& world, Card& card);
Repair togglePin(World& world, Card& card);
/// The other supervisor fails.
Repair failOver(World& world, Card& card);

/// Plays a run of disturbances. When it returns, the last of them has just been repaired.
void disturb(World& world);

}  // namespace Faults
