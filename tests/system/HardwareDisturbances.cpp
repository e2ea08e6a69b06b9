// The firmware, the switch, its links and the devices behind them.
#include "Disturbances.h"

namespace Faults {
namespace {

using Sim::Behaviour;

/// Makes the firmware misbehave on all commands, one family or every few, until the repair.
Repair misbehave(World& world, Card& card, std::string_view how, const Behaviour& behaviour) {
  using namespace Sim::Mrpc;
  constexpr U16 any = 0;
  // With `any` twice among the six, a third of the draws hit every family.
  const U16 code = world.dice.oneOf({any, any, portPartition, gpio, trainingMonitor, eventsQuery});
  const U32 period = world.dice.oneOf({1U, 1U, 2U, 3U, 7U});
  world.note("{}: the firmware is {} on one command in {}, code {}", card.sw.name, how, period,
             code);

  // A lie is a false answer that passes for success. A refusal has a result other than 0 and is
  // not reported as one.
  const bool lies = behaviour.nonsense > 0 || behaviour.result == 0U;
  auto& mailbox = card.chip.mailbox();
  // The counter moves only on commands of the chosen family, as the first condition cuts the
  // second short: with a period of 3, the third, sixth and ninth of them are hit. The lie is
  // reported while its command is the latest, because the excuse is tied to that command.
  mailbox.behaviourIs(behaviour, [=, &world, &card, seen = 0U](const auto& command) mutable {
    if ((code != any && command.code != code) || ++seen % period != 0) return false;
    if (lies) world.excuses.lieIsTold(card);
    return true;
  });
  return [&mailbox] { mailbox.behaviourDel(); };
}

Repair slowFirmware(World& world, Card& card) {
  return misbehave(world, card, "slow", Behaviour::slow(world.dice.oneOf({0.002, 0.05, 0.7, 4.0})));
}

Repair lateFirmware(World& world, Card& card) {
  return misbehave(world, card, "late", Behaviour::late());
}

Repair stuckFirmware(World& world, Card& card) {
  // The behaviour goes first, so that no new command gets stuck once finish() has ended the one in
  // hand. Dropping the behaviour alone would leave that one as it is.
  return [&card, repair = misbehave(world, card, "stuck", Behaviour::stuck())] {
    repair();
    card.chip.mailbox().finish();
  };
}

Repair refusingFirmware(World& world, Card& card) {
  // "Logical port already bound", "in progress", and two that nobody knows.
  const U32 result = world.dice.oneOf({2U, 7U, 0x64003U, 0x80000000U});
  const bool error = world.dice.oneIn(3);
  return misbehave(world, card, "refusing",
                   error ? Behaviour::error() : Behaviour::refusing(result));
}

Repair garblingFirmware(World& world, Card& card) {
  const double share = world.dice.oneOf({0.05, 0.3, 1.0});
  return misbehave(world, card, "garbling", Behaviour::wrong(world.dice.word(), share));
}

/// Reports success, does nothing, and leaves the output of an earlier command in place.
Repair idleFirmware(World& world, Card& card) {
  return misbehave(world, card, "pretending", Behaviour::answering({}));
}

/// Tells a likely story about one port, such as that it has the place of another.
Repair lyingFirmware(World& world, Card& card) {
  constexpr U8 portInfo = 2;
  const U8 port = world.dice.among(card.ports).hardware.id();
  const U8 partition = world.dice.oneOf({card.chip.partition(), card.chip.peerPartition()});
  // Drawn apart from the port, so the place may be another port's or, by chance, its own.
  const U8 place = world.dice.among(card.ports).binding.logicalPort;
  const U8 state = world.dice.oneOf<U8>({0x00, 0x10, 0x10, 0x02});  // Unbound, bound, moving.
  world.note("{}: the firmware says that port {} is {:#x} at {}/{}", card.sw.name, port, state,
             partition, place);
  const auto asks = Sim::matching(Sim::Mrpc::portPartition, {portInfo, port});
  // Port 3 said to be bound at partition 0, place 2 gives 1, 0, 0, 0, 3, 0, 2, 0x10. Questions
  // about other ports, and all other commands, get their usual answers.
  card.chip.mailbox().behaviourIs(Behaviour::answering({1, 0, 0, 0, port, partition, place, state}),
                                  [asks, &world, &card](const Sim::Command& command) {
                                    if (asks(command)) world.excuses.lieIsTold(card);
                                    return asks(command);
                                  });
  return [&card] { card.chip.mailbox().behaviourDel(); };
}

/// Ends a command with a status or a result that means no end.
Repair derangedFirmware(World& world, Card& card) {
  const auto behaviour =
      world.dice.oneOf<Behaviour>({{.status = 0}, {.status = 3}, {.status = ~0U}, {.result = ~0U}});
  return [&card, repair = misbehave(world, card, "deranged", behaviour)] {
    repair();
    // No further command is written while such a word stands, so the firmware has to clear it.
    const U32 status = card.chip.peek<U32>(Sim::Gas::mrpcStatus);
    // The behaviour is already gone here, or the next command could bring the word back. A status
    // of 1 is left alone; whatever else stands there gives way to an error.
    if (status != 1) card.chip.poke<U32>(Sim::Gas::mrpcStatus, Behaviour::error().status);
  };
}

Repair absentSwitch(World& world, Card& card) {
  world.note("{} reads all ones", card.sw.name);
  // Reported before the switch goes, and its return only once it is back, so that the excuses can
  // tell the drivers from before the absence from later ones.
  world.excuses.absenceBegins(card);
  card.chip.absent = true;
  return [&] {
    card.chip.absent = false;
    world.excuses.absenceEnds(card);
  };
}

Repair powerCycle(World& world, Card& card) {
  world.note("{} is power-cycled", card.sw.name);
  world.powerCycle(card);
  return {};
}

Repair stubbornPort(World& world, Card& card) {
  auto& port = world.dice.among(card.ports).hardware;
  const auto usualTime = port.bindTime;
  const U32 way = world.dice.below(4);
  switch (way) {
    case 0: port.forcedLinkIs(true); break;
    case 1: port.forcedLinkIs(false); break;
    // As long as the slow bind that recoveryTime in Expectations.cpp reckons with. A longer one
    // here needs a longer recoveryTime there.
    case 2: port.bindTime = 8.0; break;
    // This flag belongs to the simulated port. The one in the Card's Port, which says what is
    // wanted, stays as it was.
    default: port.disabled = true;
  }
  world.note("{}: port {} {}", card.sw.name, port.id(),
             std::array{"stays up", "stays down", "binds slowly", "will not bind"}.at(way));
  return [&port, usualTime] {
    port.forcedLinkIs(std::nullopt);
    port.bindTime = usualTime;
    port.disabled = false;
  };
}

Repair portEvents(World& world, Card& card) {
  auto& port = world.dice.among(card.ports).hardware;
  world.note("{}: port {} has events, and retrains", card.sw.name, port.id());
  port.events = world.dice.word();
  for (U32 left = world.dice.oneOf({1U, 20U, 300U}); left != 0; --left) {
    port.recordTraining(world.dice.word());
  }
  // Nothing is undone later: it is for the agent's own polls to clear the events and empty the
  // training log.
  return {};
}

Repair failingNtb(World& world, Card& card) {
  using enum Sim::Ntb::Operation;
  using enum Sim::Ntb::Outcome;
  const auto operation = world.dice.oneOf({Lock, Configure, Reset});
  world.note("{}: an NTB operation goes wrong", card.sw.name);
  card.chip.ntb().outcomeIs(operation, world.dice.oneOf({Failing, Stuck, Ignored}));
  return [&card, operation] { card.chip.ntb().outcomeIs(operation, Normal); };
}

Repair deafDevice(World& world, Card& card) {
  // Has to come before the draw below, which needs a device to choose.
  if (card.devices.empty()) return {};
  auto& device = card.sw.device(world.dice.among(card.devices));
  world.note("{} ignores its plug-in", device.name);
  device.deafRegisters = {
      world.dice.oneOf({Sim::DeviceRegs::dmaControl, Sim::DeviceRegs::quiesce})};
  return [&device] { device.deafRegisters.clear(); };
}

// The entries that set the mailbox's behaviour share the text "firmware of {}". Their repairs
// delete whatever behaviour is set, so two of them at once on one card would undo each other. The
// entries without a text return no repair.
constexpr auto disturbances = std::to_array<Disturbance>({
    {slowFirmware, 4, "firmware of {}"},
    {lateFirmware, 4, "firmware of {}"},
    {stuckFirmware, 4, "firmware of {}"},
    {refusingFirmware, 4, "firmware of {}"},
    {garblingFirmware, 6, "firmware of {}"},
    {idleFirmware, 2, "firmware of {}"},
    {lyingFirmware, 3, "firmware of {}"},
    {derangedFirmware, 2, "firmware of {}"},
    {absentSwitch, 4, "absence of {}"},
    {powerCycle, 2},
    {stubbornPort, 3, "stubborn port of {}"},
    {portEvents, 2},
    {failingNtb, 3, "NTB of {}"},
    {deafDevice, 3, "deaf device of {}"},
});

}  // namespace

// The table has static storage, so the span stays valid throughout the run.
std::span<const Disturbance> hardwareDisturbances() { return disturbances; }

}  // namespace Faults
