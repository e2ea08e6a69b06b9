// The programs around the agent: the platform, which gives it its role, and the socket's clients.
#include "Client.h"
#include "Disturbances.h"
#include "agent/SwitchDirSm.h"
#include "platform/framework/Cell.h"
#include "platform/framework/VyxEmInfo.h"

namespace Faults {
namespace {

using Redundancy::RedundancyMode;
using Redundancy::RedundancyProtocol;

void startStages(World& world) {
  world.note("the stages of a switchover begin");
  world.rig.framework.switchover()->start();
}

/// Either way round, with neither a restart nor a switchover, and at times back again.
Repair swapRoles(World& world, Card& /*card*/) {
  const auto& redundancy = world.rig.redundancy;
  const auto before = redundancy->mode();
  const auto after =
      before == RedundancyMode::active ? RedundancyMode::standby : RedundancyMode::active;
  world.note("the supervisor turns {}", after);
  redundancy->modeIs(after);
  if (world.dice.oneIn(2)) return {};
  return [&world, redundancy, before, after] {
    if (redundancy->mode() != after) return;
    world.note("the supervisor turns {} again", before);
    redundancy->modeIs(before);
  };
}

/// The other supervisor takes over by force. The cards come up again in its partition.
Repair handOver(World& world, Card& /*card*/) {
  if (!world.isSlice() || !world.isInCharge()) return {};
  world.note("the other supervisor takes the cards");
  world.rig.redundancy->modeIs(RedundancyMode::standby);
  for (const Card& card : world.cards) world.powerCycle(card);
  return {};
}

Repair unknownRole(World& world, Card& /*card*/) {
  const auto& redundancy = world.rig.redundancy;
  world.note("the supervisor's role is unknown");
  const auto before = redundancy->mode();
  redundancy->modeIs(RedundancyMode::unknown);
  return [redundancy, before] {
    if (redundancy->mode() == RedundancyMode::unknown) redundancy->modeIs(before);
  };
}

Repair otherProtocol(World& world, Card& /*card*/) {
  const auto& redundancy = world.rig.redundancy;
  // A standby that finds another protocol as its mounts complete never takes up any switch.
  if (world.rig.agent() && !world.rig.agent()->switchDirSm()) return {};
  world.note("the redundancy protocol changes");
  const auto before = redundancy->protocol();
  redundancy->protocolIs(RedundancyProtocol::restart);
  return [redundancy, before] { redundancy->protocolIs(before); };
}

Repair killAgent(World& world, Card& /*card*/) {
  world.note("the agent is killed");
  world.stopAgent();
  return [&world] { world.launch(); };
}

Repair rudeClients(World& world, Card& card) {
  const Client::Bytes echo{0x41, 0, 0, 0, 0x5A};
  std::vector<Client> staying;
  const U32 count = world.dice.oneIn(8) ? 40 : world.dice.between(1, 5);  // Or beyond the backlog.
  world.note("{}: {} rude clients", card.sw.name, count);
  for (U32 i = 0; i < count; ++i) {
    const Client client(card.chip);
    switch (world.dice.below(12)) {
      case 0: break;
      case 1: client.send({}, 0); break;
      case 2: client.send(echo, Client::requestSize - 1); break;
      case 3: client.send(echo, 4 * Client::requestSize); break;
      case 4: client.send({0x41, 0, 1, 0}); break;  // No command has such a code,
      case 5: client.send({0xEE, 0xEE}); break;     // and no firmware knows this one.
      case 6:
        for (int sent = 0; sent < 200; ++sent) client.send(echo);
        break;
      default: client.send(echo);
    }
    if (world.dice.oneIn(2)) staying.push_back(client);
  }
  // None of them ever reads an answer.
  return [staying]() mutable { staying.clear(); };
}

/// The switch is away as the platform's flag of the stages changes, and the other supervisor fails
/// within a few seconds of the switch's return: whatever read the mark meanwhile has read all ones.
Repair awayUntilFailOver(World& world, Card& card) {
  if (world.isInCharge()) return {};
  world.note("{} reads all ones", card.sw.name);
  world.excuses.absenceBegins(card);
  card.chip.absent = true;
  if (!world.rig.framework.switchover()->running()) {
    world.note("the stages' flag changes");
    world.rig.database->switchoverInProgressIs(true);
    world.rig.database->switchoverInProgressIs(false);
  }
  return [&world, &card] {
    card.chip.absent = false;
    world.excuses.absenceEnds(card);
    world.runFor(world.dice.below(400) / 100.0);
    if (const auto repair = failOver(world, card)) {
      world.runFor(world.dice.below(400) / 100.0);
      repair();
    }
  };
}

/// Once the switchover has stopped the DMA, the switch loses its next few scratch-pad writes or is
/// away for a while: the clear of the mark, at the end of the switchover, may be lost. Where the
/// switchover is still to come, the other supervisor fails.
Repair missTheClear(World& world, Card& card) {
  using enum Tarnwell::SSO::SwitchoverSmBase::State;
  const auto driver = driverOf(card);
  const auto switchover = driver ? driver->switchoverSm() : nullptr;
  const auto state = switchover ? switchover->state() : Ready;
  if (world.isInCharge() || !switchover || state == Finished || state == Failed) return {};
  const bool away = world.dice.oneIn(4);
  const U32 lost = world.dice.oneOf({1U, 2U, 2U, 3U});
  world.note("{} misses writes once its DMA has stopped", card.sw.name);
  const auto missing = std::make_shared<bool>(false);
  const auto miss = [&world, &card, away, lost, missing] {
    if (std::exchange(*missing, true)) return;
    if (away) {
      world.note("{} reads all ones", card.sw.name);
      world.excuses.absenceBegins(card);
      card.chip.absent = true;
    } else {
      world.note("{} loses its next {} scratch-pad writes", card.sw.name, lost);
      card.chip.lostWrites[Sim::Gas::scratchPad(0)] = lost;
    }
  };
  if (state == WaitForPortMigration || state == WaitForEndpoints) miss();
  const auto watched = std::make_shared<Nubo::Subscription>(
      switchover->stateChanged().subscriberAdd([machine = switchover.get(), miss] {
        if (machine->state() == WaitForPortMigration) miss();
      }));
  const auto repairFailOver = state == Ready ? failOver(world, card) : Repair{};
  return [&world, &card, watched, missing, away, repairFailOver] {
    watched->reset();
    card.chip.lostWrites.clear();
    if (away && *missing) {
      card.chip.absent = false;
      world.excuses.absenceEnds(card);
    }
    if (repairFailOver) repairFailOver();
  };
}

constexpr auto disturbances = std::to_array<Disturbance>({
    {failOver, 4, "failover"},
    {awayUntilFailOver, 3, "absence of {}"},
    {missTheClear, 10, "absence of {}"},
    {swapRoles, 1, "role"},
    {handOver, 2, "role"},
    {unknownRole, 1, "role"},
    {otherProtocol, 1, "protocol"},
    {killAgent, 2, "agent"},
    {rudeClients, 6, "clients of {}"},
});

}  // namespace

Repair failOver(World& world, Card& /*card*/) {
  if (world.isInCharge()) return {};
  if (world.dice.oneIn(2)) {
    startStages(world);
    return {};
  }
  world.note("the hardware makes this supervisor the active one");
  VyxEm::localRedundancyModeIs(Cell::cellId(), "active");
  return [&world] {
    VyxEm::localRedundancyModeIs(Cell::cellId(), "");  // So that there can be a next time.
    startStages(world);
  };
}

std::span<const Disturbance> softwareDisturbances() { return disturbances; }

}  // namespace Faults
