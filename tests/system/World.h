// All that one seed plays with: a supervisor with its agent and its cards. The world also stands in
// for the rest of the platform, which launches the agent again when it has ended.
#pragma once

#include "Excuses.h"
#include "Tally.h"
#include "Topology.h"
#include "support/Sandbox.h"

namespace Faults {

class World {
 public:
  /// With `aloud`, the story and the traces go to standard output as they happen.
  World(Testing::Sandbox& home, U64 seed, Tally& sights, bool aloud);
  ~World();

  Testing::Sandbox& sandbox;
  Tally& tally;
  Dice dice;
  Testing::AgentRig rig;
  std::deque<Card> cards;
  Excuses excuses{rig, cards};

  bool isSlice() const { return rig.role != Testing::Role::Cell; }
  /// Whether the ports and pins are this agent's business.
  bool isInCharge() const;

  void addCard();
  /// The agent's mounts complete when the loop next runs.
  void launch();
  void powerCycle(const Card& card);
  void stopAgent();

  void runFor(Nubo::Duration duration);
  /// Stops short, between two steps of the same moment.
  void runPasses(unsigned passes);

  /// Adds a line to the story of the run.
  template <class... Args>
  void note(fmt::format_string<Args...> format, Args&&... arguments) {
    tell(fmt::format(format, std::forward<Args>(arguments)...));
  }
  const std::vector<Nubo::String>& story() const { return story_; }

 private:
  void tell(const Nubo::String& line);
  void relaunchIfEnded();
  void countSwitchovers();
  void expectNoMoveDuringDma();
  void noteFinishedSwitchovers();
  void forgetFinishedSwitchover(const Nubo::String& name);
  void expectNoFinishedSwitchover(const Nubo::String& failure);
  void expectNoSwitchoverUnderWay(const Nubo::String& slot);

  bool aloud_;
  std::vector<Nubo::String> story_;
  bool standbyAllAlong_ = isSwitchoverStandby(rig);
  bool hadNoSwitch_ = false;  // At some moment since the launch.
  /// For each card whose last switchover finished, the driver that followed that switchover.
  std::map<const Card*, Nubo::Ptr<Tarnwell::PM853x::SwitchDriver>> finishedUnder_;
  std::vector<Nubo::Subscription> watched_;
};

}  // namespace Faults
