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
  /// Make it before the agent, so that it hears of a new role first.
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

  void handleRole();
  void handleEndOfStages();
  bool isTakenOver(const Card& card) const;
  bool isLie(const Card& card, std::size_t command) const;
  bool wasMisled(const Card& card, const Port& port) const;

  Testing::AgentRig& rig_;
  const std::deque<Card>& cards_;
  bool standby_ = false;

  std::map<const Card*, Bridges> beforeAbsence_;
  /// The switchovers that began, or may yet, while their switch was absent and the mark was lost.
  std::set<Nubo::Ptr<Tarnwell::SSO::SwitchoverSmBase>> mayLackMark_;

  Bridges inert_;
  Bridges lostWrite_;
  Bridges notTakenOver_;
  std::set<const Card*> withoutPartition_;
  std::set<const Card*> unseenMark_;
  std::set<std::pair<const Card*, std::size_t>> lies_;  // By the index of the command.
  std::vector<Nubo::Subscription> watched_;
};

}  // namespace Faults
