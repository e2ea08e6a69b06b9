#include "World.h"

#include <algorithm>

#include "platform/framework/Cell.h"
#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"
#include "sso/StageSm.h"
#include "support/Plugins.h"

namespace Faults {
namespace {

using Oxel::System::currentTime;
using Testing::Role;

/// Also chooses which of the two supervisors this is.
Role chooseRole(Dice& dice) {
  Cell::cellIdIs(static_cast<U16>(dice.between(1, 2)));
  return dice.oneOf({Role::Cell, Role::ActiveSlice, Role::StandbySlice, Role::StandbySlice});
}

void print(std::string_view source, std::string_view text) {
  fmt::print("{:9.3f} {:<20} {}\n", currentTime(), source, text);
  std::fflush(stdout);
}

}  // namespace

World::World(Testing::Sandbox& home, U64 seed, Tally& sights, bool aloud)
    : sandbox(home), tally(sights), dice(seed), rig(chooseRole(dice)), aloud_(aloud) {
  Testing::installSimPlugins();
  // A trace's arguments are evaluated only when it is on, and they too meet the nonsense.
  Oxel::traceLevelsIs(dice.oneIn(16) ? "*/0-8" : "Sim/01,Stage/01");
  Oxel::traceSinkIs([this](const Oxel::TraceLine& line) {
    if (line.text.find("MRPC_STAT_TIMEOUT") != Nubo::String::npos)
      tally[Sight::commandTimedOut] = 1;
    if (line.text.find("has not taken the clear") != Nubo::String::npos)
      ++tally[Sight::clearMissed];
    if (aloud_ && line.level <= 1) print(line.handle, line.text);
  });
  Oxel::logSinkIs([this](const Oxel::LogDescriptor& record, const Nubo::String& text) {
    if (std::string_view(record.name) == "PM853X_PORT_BIND_FAILURE") ++tally[Sight::bindFailed];
    if (std::string_view(record.name) == "HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE") {
      expectNoFinishedSwitchover(text);
    }
    note("{}: {}", record.name, text);
  });

  const auto watch = [this](const auto& publisher, auto handler) {
    watched_.push_back(publisher.subscriberAdd(handler));
  };
  const auto noteAnySwitch = [this] {
    hadNoSwitch_ |= std::ranges::none_of(rig.configDir->pcieSwitchConfig(), [this](auto& entry) {
      return rig.msConfigDir->switchConfigHas(entry.first);
    });
  };
  watch(rig.configDir->pcieSwitchConfigChanged(), noteAnySwitch);
  watch(rig.msConfigDir->switchConfigChanged(), noteAnySwitch);
  // Ahead of the agent, which makes a new driver on these.
  const auto forget = [this](const Nubo::String& name) { forgetFinishedSwitchover(name); };
  watch(rig.configDir->pcieSwitchConfigChanged(), forget);
  watch(rig.msConfigDir->switchConfigChanged(), forget);
  watch(rig.pciStatusDir->pciDeviceStatusChanged(), forget);
  watch(rig.redundancy->modeChanged(), [this] { countSwitchovers(); });
  watch(rig.redundancy->modeChanged(), [this] { expectNoMoveDuringDma(); });
  watch(rig.redundancy->protocolChanged(), [this] { expectNoMoveDuringDma(); });
  // Only a change of role takes a switchover from its driver.
  watch(rig.redundancy->modeChanged(), [this] { noteFinishedSwitchovers(); });
  watch(rig.redundancy->protocolChanged(), [this] { noteFinishedSwitchovers(); });
  watch(rig.powerFuse->powerCycleRequestedChanged(), [this](const Nubo::String& slot) {
    if (slot.starts_with("Card")) ++tally[Sight::powerCycleRequested];
    expectNoSwitchoverUnderWay(slot);
  });
  // The operator's requests for a power cycle are not to be mistaken for the agent's.
  rig.database->createEntity<Power::SoftwareFuse>("power/fuse/config/operator");

  note("{} agent of cell {}, {}", isSlice() ? "slice" : "cell", Cell::cellId(),
       rig.redundancy->mode());
  for (U32 left = dice.between(1, 3); left != 0; --left) addCard();
  launch();
}

// The sinks lead here, and the agent may have a last word.
World::~World() {
  expectNoMoveDuringDma();
  rig.framework.stop();
  Oxel::traceSinkIs([](const Oxel::TraceLine&) {});
  Oxel::logSinkIs(nullptr);
}

bool World::isInCharge() const {
  return !isSlice() || rig.redundancy->mode() == Redundancy::RedundancyMode::active;
}

void World::addCard() {
  const Card& card = cards.emplace_back(rig, dice);
  note("{} has {} ports, {} devices and {} pins", card.sw.name, card.ports.size(),
       card.devices.size(), card.pins.size());
}

void World::launch() {
  if (isSlice()) {
    // Under another protocol a standby would be launched to do nothing.
    rig.redundancy->protocolIs(Redundancy::RedundancyProtocol::sso);
    // The cleanup of the agent before may have taken these away.
    rig.database->createDir("power/fuse/config")->entityIs(rig.powerFuse);
    rig.database->createDir(Cell::path("stageAgentStatus/switchover", 0))
        ->entityIs(rig.stageStatus);
  }
  hadNoSwitch_ = false;
  rig.beginLaunch();
}

void World::powerCycle(const Card& card) {
  rig.database->getEntity<Power::SoftwareFuse>("power/fuse/config/operator")
      ->powerCycleRequestedIs(card.sw.config->slotName(), currentTime());
}

void World::runFor(Nubo::Duration duration) {
  const Seconds end = currentTime() + duration;
  do {
    sandbox.loop.runFor(std::max(end - currentTime(), 0.0));
    relaunchIfEnded();
  } while (currentTime() < end);
}

void World::runPasses(unsigned passes) {
  sandbox.loop.runUntil([&] { return passes-- == 0; }, 0);
  relaunchIfEnded();
}

void World::relaunchIfEnded() {
  const auto status = sandbox.loop.exitStatus();
  if (!status) return;
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(isSlice() && hadNoSwitch_) << "the agent ended although it had work";
  note("the agent has ended, and is launched again");
  ++tally[Sight::agentUnlaunched];
  sandbox.loop.exitStatusDel();
  stopAgent();
  launch();
}

// The agent hears of the new mode after this, and drops its switchover machines.
void World::countSwitchovers() {
  using enum Tarnwell::SSO::SwitchoverSmBase::State;
  if (!isInCharge()) return;
  for (const Card& card : cards) {
    const auto state = switchoverStateOf(card);
    if (state == Ready) continue;
    ++tally[state == Finished ? Sight::switchoverFinished
            : state == Failed ? Sight::switchoverFailed
                              : Sight::switchoverOverdue];
  }
}

void World::expectNoMoveDuringDma() {
  if (!standbyAllAlong_) return;
  for (const Card& card : cards) {
    for (const auto& [name, device] : card.chip.devices()) {
      EXPECT_FALSE(device.movedDuringDma) << "the standby moved " << name << " while it ran DMA";
    }
  }
  standbyAllAlong_ = isSwitchoverStandby(rig);
}

void World::noteFinishedSwitchovers() {
  using enum Tarnwell::SSO::SwitchoverSmBase::State;
  for (const Card& card : cards) {
    const auto driver = driverOf(card);
    const auto known = finishedUnder_.find(&card);
    if (known != finishedUnder_.end() && known->second != driver) finishedUnder_.erase(known);
    const auto state = switchoverStateOf(card);
    if (driver && state == Finished) {
      finishedUnder_[&card] = driver;
    } else if (state != Ready) {
      finishedUnder_.erase(&card);  // Whose mark this one has written.
    }
  }
}

// A new driver knows nothing of what the one before it carried over.
void World::forgetFinishedSwitchover(const Nubo::String& name) {
  for (const Card& card : cards) {
    if (name == card.sw.name || name == card.sw.pciName("usp")) finishedUnder_.erase(&card);
  }
}

void World::stopAgent() {
  rig.framework.stop();
  finishedUnder_.clear();  // Which would keep the drivers, and their sockets, open.
}

// Once it has finished, the driver knows any mark that is left to be its own, until another
// switchover writes one. A new driver may be under construction here, while the old one is still
// in place: it has been forgotten already, and is not noted again.
void World::expectNoFinishedSwitchover(const Nubo::String& failure) {
  using enum Tarnwell::SSO::SwitchoverSmBase::State;
  for (const Card& card : cards) {
    const auto known = finishedUnder_.find(&card);
    if (known == finishedUnder_.end() ||
        failure.find(fmt::format(" {} ", card.sw.name)) == Nubo::String::npos) {
      continue;
    }
    const auto state = switchoverStateOf(card);
    if (known->second != driverOf(card) || (state != Ready && state != Finished)) {
      finishedUnder_.erase(known);
      continue;
    }
    ADD_FAILURE() << card.sw.name
                  << " was taken for a failed switchover after its switchover had finished";
  }
}

// A card that its switchover carries over keeps its devices at work all the while. No power cycle
// may come from the moment the switchover starts, unless it fails. The switchover is the one in
// the switch's stage, which a new driver replaces before it reads the mark.
void World::expectNoSwitchoverUnderWay(const Nubo::String& slot) {
  using enum Tarnwell::SSO::SwitchoverSmBase::State;
  for (const Card& card : cards) {
    const auto switchSm = card.sw.sm();
    const auto stage =
        switchSm ? Nubo::as<Tarnwell::SSO::StageSm>(switchSm->stageSm("switchover")) : nullptr;
    const auto machine = stage ? stage->switchoverSm() : nullptr;
    if (card.sw.config->slotName() != slot || !machine) continue;
    EXPECT_TRUE(machine->state() == Ready || machine->state() == Failed)
        << card.sw.name << " was power-cycled in its switchover, which is " << machine->state();
  }
}

void World::tell(const Nubo::String& line) {
  story_.push_back(fmt::format("{} {}", currentTime(), line));
  if (aloud_) print("*", line);
}

}  // namespace Faults
