// The few ways in which the agent, working as designed, stays wrong after the disturbances have
// ended. Each excuse is granted on its cause, witnessed when it arose, and to the one port, pin or
// switch that the cause touched. A power cycle of the card must put every one of them right.
#pragma once

#include "Tally.h"
#include "Topology.h"
#include "pm853x/BridgeDriver.h"
#include "pm853x/SwitchDriver.h"

namespace Faults {

using SwitchoverState = Tarnwell::SSO::SwitchoverSmBase::State;

/// Null when the agent has none.
Nubo::Ptr<Tarnwell::PM853x::SwitchDriver> driverOf(const Card& card);
/// Ready also when there is no switchover machine.
SwitchoverState switchoverStateOf(const Card& card);
bool hasSwitchoverMark(const Card& card);
bool isSwitchoverStandby(const Testing::AgentRig& rig);

class Excuses {
 public:
  Excuses(Testing::AgentRig& rig, const std::deque<Card>& cards);

  // What the disturbances report.
  void absenceBegins(const Card& card);
  void absenceEnds(const Card& card);
  /// The command that the card's firmware has just been given gets a false answer.
  void lieIsTold(const Card& card);

  // The excuse, if there is one.
  std::optional<Sight> forBinding(const Card& card, const Port& port) const;
  std::optional<Sight> forLink(const Card& card, const Port& port) const;
  std::optional<Sight> forPin(const Card& card, const Pin& pin) const;
  std::optional<Sight> forMark(const Card& card) const;

  /// Withdraws all excuses.
  void clear();

 private:
  /// An excuse goes with the driver that it was granted to: a successor starts without any.
  using Bridges = std::set<Nubo::Ptr<Tarnwell::PM853x::BridgeDriver>>;

  void handleEndOfStages();
  bool isLie(const Card& card, std::size_t command) const;
  bool wasMisled(const Card& card, const Port& port) const;

  Testing::AgentRig& rig_;
  const std::deque<Card>& cards_;

  std::map<const Card*, Bridges> beforeAbsence_;
  std::map<const Card*, Nubo::Ptr<Tarnwell::PM853x::SwitchDriver>> driverBeforeAbsence_;

  Bridges inert_;
  Bridges lostWrite_;
  std::set<const Card*> withoutPartition_;
  std::set<Nubo::Ptr<Tarnwell::PM853x::SwitchDriver>> unseenMark_;
  std::set<std::pair<const Card*, std::size_t>> lies_;  // By the index of the command.
  Nubo::Subscription stagesChanged_;
};

}  // namespace Faults
