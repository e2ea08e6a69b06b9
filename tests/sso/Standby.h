// A standby slice in a world of its own, so that a table can make one for each row. Its switch has
// four ports, all the peer's, and the devices "a", "b" and "c" behind the first three.
#pragma once

#include "pm853x/SwitchoverSmBase.h"
#include "probe/ProbePlugin.h"
#include "sso/StageSm.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Testing {

using SwitchoverState = Tarnwell::SSO::SwitchoverSmBase::State;

class Standby : public Sandbox {
 public:
  static constexpr U32 mark = 0xBAD1FACE;
  // The partitions of the simulated switch.
  static constexpr U8 local = 1;
  static constexpr U8 peer = 2;

  Standby();
  ~Standby();

  AgentRig rig{Role::StandbySlice};
  RigSwitch& sw = addSwitch();
  Sim::Switch& chip = sw.chip();

  /// Another switch like the first.
  RigSwitch& addSwitch();
  /// Launches the agent, and from then on fills in `states` and `reports`.
  void launch();

  /// What the hardware tells the moment the other supervisor fails.
  static void peerFails();
  void startStages() { rig.framework.switchover()->start(); }
  bool runUntilState(SwitchoverState state);
  /// Until this supervisor is the active one, and every retry has had its time.
  void runToTheEnd();
  /// All of it, from the launch on.
  void switchOver();

  /// Finished, with every port local and every device at work, or else marked for one power cycle.
  /// Either way the stage was reported once, the peer's bridges are as they were, and the standby
  /// has moved no port under running DMA.
  void expectSoundEnd(bool finished);

  /// The first switch's stage reactor, if it has one.
  Nubo::Ptr<Tarnwell::SSO::StageSm> stage() const {
    const auto machine = sw.sm();
    return machine ? Nubo::as<Tarnwell::SSO::StageSm>(machine->stageSm("switchover")) : nullptr;
  }
  bool isMarked() const { return chip.peek<U32>(Sim::Gas::scratchPad(0)) == mark; }
  U32 peerHeader(U8 logicalPort) const { return chip.bridgeHeader({peer, logicalPort}); }
  /// The upstream port's command and bus numbers, the endpoint's command, and four ACS controls.
  std::vector<U32> peerRegisters() const;
  Nubo::Ptr<Hardware::PciBar> peerBar(const Nubo::String& device) const;
  Stage::Progress progress() const { return rig.stageProgress->progress("PCIEAcquired"); }

  /// Every state that the first switch's first switchover machine was seen in.
  std::vector<SwitchoverState> states{SwitchoverState::Ready};
  /// The time of each report of "PCIEAcquired".
  std::vector<Seconds> reports;

 private:
  std::vector<U32> peerRegistersAtLaunch_;
  std::optional<bool> movedDuringDmaAsStandby_;  // Known once the mode has changed.
  std::vector<Nubo::Subscription> subscriptions_;
};

/// One row of a table of mishaps.
struct Mishap {
  Nubo::String name;
  std::function<void(Standby&)> happen;
};

}  // namespace Testing
