#include "Excuses.h"

#include <algorithm>

#include "pm853x/EventSummaryMonSm.h"

namespace Faults {
namespace {

using Tarnwell::PM853x::BridgeDriver;

// The first input byte of a port command and of a GPIO command.
enum PortCommand : U8 { unbind = 1, portInfo = 2 };
enum GpioCommand : U8 { getPolarity = 1, setValue = 3 };

Nubo::Ptr<BridgeDriver> bridgeDriverOf(const Card& card, const Port& port) {
  const auto switchSm = card.sw.sm();
  const auto bridgeSm = switchSm ? switchSm->bridgeSm(port.bridge) : nullptr;
  return bridgeSm ? Nubo::as<BridgeDriver>(bridgeSm->bridgeDriver()) : nullptr;
}

std::vector<Nubo::Ptr<BridgeDriver>> bridgeDriversOf(const Card& card) {
  std::vector<Nubo::Ptr<BridgeDriver>> drivers;
  for (const Port& port : card.ports) {
    if (auto driver = bridgeDriverOf(card, port)) drivers.push_back(std::move(driver));
  }
  return drivers;
}

bool lacksPartition(const Card& card) {
  const auto driver = driverOf(card);
  return driver && !driver->partId().isValid();
}

/// The index of the last of the card's commands before `end` that `filter` chooses, or else `end`.
std::size_t lastCommand(const Card& card, const Sim::Filter& filter, std::size_t end) {
  for (auto index = end; index-- != 0;) {
    if (filter(card.chip.mailbox().commands()[index])) return index;
  }
  return end;
}

}  // namespace

Nubo::Ptr<Tarnwell::PM853x::SwitchDriver> driverOf(const Card& card) {
  const auto switchSm = card.sw.sm();
  return switchSm ? Nubo::as<Tarnwell::PM853x::SwitchDriver>(switchSm->switchDriver()) : nullptr;
}

SwitchoverState switchoverStateOf(const Card& card) {
  const auto driver = driverOf(card);
  const auto switchover = driver ? driver->switchoverSm() : nullptr;
  return switchover ? switchover->state() : SwitchoverState::Ready;
}

bool hasSwitchoverMark(const Card& card) {
  return card.chip.peek<U32>(Sim::Gas::scratchPad(0)) == 0xBAD1FACE;
}

bool isSwitchoverStandby(const Testing::AgentRig& rig) {
  return rig.role != Testing::Role::Cell &&
         rig.redundancy->protocol() == Redundancy::RedundancyProtocol::sso &&
         rig.redundancy->mode() != Redundancy::RedundancyMode::active;
}

Excuses::Excuses(Testing::AgentRig& rig, const std::deque<Card>& cards) : rig_(rig), cards_(cards) {
  stagesChanged_ = rig.database->switchoverInProgressChanged().subscriberAdd([this] {
    if (!rig_.database->switchoverInProgress()) handleEndOfStages();
  });
}

void Excuses::clear() {
  inert_.clear();
  lostWrite_.clear();
  withoutPartition_.clear();
  unseenMark_.clear();
  lies_.clear();
}

void Excuses::absenceBegins(const Card& card) {
  driverBeforeAbsence_[&card] = driverOf(card);
  for (const auto& driver : bridgeDriversOf(card)) beforeAbsence_[&card].insert(driver);
}

void Excuses::absenceEnds(const Card& card) {
  // A driver looks at its switch or its bridge once, as it is made. If it reads all ones then, it
  // leaves the port alone for as long as it lives: the port might be somebody else's.
  if (lacksPartition(card)) withoutPartition_.insert(&card);
  for (const auto& driver : bridgeDriversOf(card)) {
    if (!beforeAbsence_[&card].contains(driver)) inert_.insert(driver);
  }
  beforeAbsence_.erase(&card);
  if (const auto driver = driverOf(card);
      driver != driverBeforeAbsence_[&card] && hasSwitchoverMark(card)) {
    unseenMark_.insert(driver);
  }
  driverBeforeAbsence_.erase(&card);

  // Nobody learns that a register write was lost. Only a link that is to go down is watched.
  for (const Port& port : card.ports) {
    const auto driver = bridgeDriverOf(card, port);
    const U32 control = card.chip.bridgeHeader(port.binding) + Sim::Gas::Header::linkControl;
    if (driver && driver->linkControl() != BridgeDriver::LinkControl::linkControlDisable &&
        (card.chip.peek<U16>(control) & Sim::Gas::Header::linkDisable) != 0) {
      lostWrite_.insert(driver);
    }
  }
}

// The mark is read at bring-up and around the stages, and all ones is no mark. Only the event
// monitor tells when to read it again, and a driver that has been the switchover standby all along
// has none.
void Excuses::handleEndOfStages() {
  for (const Card& card : cards_) {
    if (card.chip.absent && hasSwitchoverMark(card)) unseenMark_.insert(driverOf(card));
  }
}

void Excuses::lieIsTold(const Card& card) {
  lies_.emplace(&card, card.chip.mailbox().commands().size() - 1);
}

bool Excuses::isLie(const Card& card, std::size_t command) const {
  return lies_.contains({&card, command});
}

// An answer that makes sense is believed, and a port that has settled is not asked about again. So
// a port stays wrong when the last word about it was false, or when it was unbound because another
// port was falsely said to have its place.
bool Excuses::wasMisled(const Card& card, const Port& port) const {
  const auto lastInfoIsLie = [&](const Port& about, std::size_t end) {
    const auto info = Sim::matching(Sim::Mrpc::portPartition, {portInfo, about.hardware.id()});
    const auto index = lastCommand(card, info, end);
    return index != end && isLie(card, index);
  };
  const auto end = card.chip.mailbox().commands().size();
  if (lastInfoIsLie(port, end)) return true;

  const auto unbinding = Sim::matching(Sim::Mrpc::portPartition,
                                       {unbind, port.binding.partition, port.binding.logicalPort});
  const auto unbound = lastCommand(card, unbinding, end);
  return unbound != end && !port.disabled &&
         std::ranges::any_of(card.ports, [&](const Port& other) {
           return &other != &port && lastInfoIsLie(other, unbound);
         });
}

std::optional<Sight> Excuses::forBinding(const Card& card, const Port& port) const {
  const auto driver = bridgeDriverOf(card, port);
  if (inert_.contains(driver) || (withoutPartition_.contains(&card) && lacksPartition(card))) {
    return Sight::excusedAsInert;
  }
  if (wasMisled(card, port)) return Sight::excusedAsMisledPort;
  return std::nullopt;
}

std::optional<Sight> Excuses::forLink(const Card& card, const Port& port) const {
  if (lostWrite_.contains(bridgeDriverOf(card, port))) return Sight::excusedAsLostWrite;
  const auto excuse = forBinding(card, port);
  return excuse == Sight::excusedAsInert ? excuse : std::nullopt;
}

// A line that is said to have the wrong direction or polarity is given up for good, and the value
// of an output is not read back.
std::optional<Sight> Excuses::forPin(const Card& card, const Pin& pin) const {
  const auto end = card.chip.mailbox().commands().size();
  for (const U16 line : pin.lines) {
    const auto aboutLine = [&](const Sim::Command& command) {
      return command.code == Sim::Mrpc::gpio && command.input[0] <= setValue &&
             Sim::getBytes(command.input, 2, 2) == line;
    };
    const auto last = lastCommand(card, aboutLine, end);
    if (!isLie(card, last)) continue;
    if (pin.isOutput() || card.chip.mailbox().commands()[last].input[0] <= getPolarity) {
      return Sight::excusedAsMisledPin;
    }
  }
  return std::nullopt;
}

std::optional<Sight> Excuses::forMark(const Card& card) const {
  if (const auto driver = driverOf(card);
      driver && !driver->evtMonSm() && unseenMark_.contains(driver)) {
    return Sight::excusedAsUnseenMark;
  }
  return std::nullopt;
}

}  // namespace Faults
