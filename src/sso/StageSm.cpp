/*
 * Carries one switch's switchover through the platform's stages. fromMep asks for the stage and
 * builds the reactor, doStage starts the switchover machine, and that machine's state changes come
 * back through handleSwitchoverState until the reactor is Finished or Failed. The barrier decides
 * when the helper hears that the stage is complete, so a reactor joins and enters it before it
 * arrives.
 */
#include "sso/StageSm.h"

#include "agent/SliceAgent.h"
#include "sso/SwitchoverSm.h"
#include "sso/Trace.h"

namespace Tarnwell::SSO {
namespace {

using Switchover = SwitchoverSmBase::State;

// Goes out with the stage request; nothing here is timed by it.
constexpr Nubo::Duration expectedStageDuration = 3.0;

}  // namespace

Nubo::Ptr<StageSm> StageSm::fromMep(const Nubo::Ptr<Microsemi::MEP>& mep,
                                    const SwitchConfigPtr& hwSwConfig, SwitchSm* switchSm,
                                    const DeviceStatusDirPtr& peerPciDeviceStatusDir) {
  const auto& agent = standbyAgentOf(*switchSm);
  const auto switchoverSm =
      SwitchoverSm::fromMep(mep, hwSwConfig, switchSm, peerPciDeviceStatusDir);

  // The agent mounts the peer's directory only once it has its helper.
  const auto& stagesHelper = agent.ssoStagesHelper();
  NUBO_ASSERT(stagesHelper);
  // Without a status object no request is posted, but the helper still waits for the stage.
  if (const auto& status = stagesHelper->agentStatus()) {
    status->stageRequestIs(
        {agent.agentUlvraName(), pcieAcquiredStage, expectedStageDuration, false});
  }
  stagesHelper->waitForStage(pcieAcquiredStage);

  // Even a switch without a switchover gets a reactor, so that it can arrive at the barrier when
  // the stage comes.
  auto stage = StageSmIs(switchoverSm, stagesHelper, agent.powerFuse(), agent.ssoStageBarrier());
  if (!switchoverSm) stage->stateIs(State::Failed);
  return stage;
}

StageSm::StageSm(const Nubo::Ptr<SwitchoverSm>& switchoverSm,
                 Nubo::Ptr<AgentBase::StagesHelper> stagesHelper,
                 Nubo::Ptr<Power::SoftwareFuse> powerFuse, Nubo::Ptr<StageBarrier> barrier)
    : SwitchSm::StageSm("switchover"),
      stagesHelper_(std::move(stagesHelper)),
      powerFuse_(std::move(powerFuse)),
      barrier_(std::move(barrier)) {
  // Joining comes before the early return, because a Failed reactor enters and arrives like the
  // others.
  barrier_->join(this);
  if (!switchoverSm) return;
  switchoverSm_ = switchoverSm;
  switchoverStateChanged_ =
      switchoverSm->stateChanged().subscriberAdd(this, &StageSm::handleSwitchoverState);
}

StageSm::~StageSm() {
  // The stage must not go on waiting for a switchover that nobody carries out any more.
  barrier_->leave(this);
  completePcieAcquired();
}

Nubo::Ptr<SwitchoverSmBase> StageSm::switchoverSm() const { return switchoverSm_.get(); }

SwitchConfigPtr StageSm::hwSwConfig() const {
  return switchoverSm_ ? switchoverSm_->hwSwConfig() : nullptr;
}

Nubo::String StageSm::name() const { return switchoverSm_ ? hwSwConfig()->name() : ""; }

void StageSm::doStage(const Nubo::String& stage) {
  TRACE(7, "{} state {} stage {}", name(), state(), stage);
  if (stage == pcieAcquiredStage) {
    handlePcieAcquiredStage();
  } else if (stage == pcieConfigurableStage) {
    TRACE(7, "{} stagesHelper::doStageComplete {}", name(), stage);
    stagesHelper_->doStageComplete(stage);
  }
}

void StageSm::handlePcieAcquiredStage() {
  // A stage that comes again while the switchover runs, or once the reactor is Finished, is
  // ignored.
  if (state() != State::Ready && state() != State::Failed) return;
  barrier_->enter(this);
  if (state() == State::Failed) return completePcieAcquired();
  // In this order: the switchover may end at once, or have run already on the hardware's event.
  switchoverSm_->startSwitchover();
  stateIs(State::WaitForPcieAcquired);
}

void StageSm::handleSwitchoverState() {
  TRACE(7, "{} state {} switchoverSm::state {}", name(), state(),
        switchoverSm_ ? stringValue(switchoverSm_->state()) : "");
  if (!switchoverSm_) return;
  const auto outcome = switchoverSm_->state();
  if (outcome != Switchover::Finished && outcome != Switchover::Failed) return;

  // Each stateIs runs this handler again. If the switchover has ended by then, WaitForPcieAcquired
  // passes through PcieAcquired to Finished or Failed in one go, and the reactor arrives at the
  // barrier on the way, whatever the outcome.
  switch (state()) {
    case State::WaitForPcieAcquired: completePcieAcquired(); return stateIs(State::PcieAcquired);
    case State::PcieAcquired:
      return stateIs(outcome == Switchover::Finished ? State::Finished : State::Failed);
    case State::Finished: return barrier_->leave(this);  // It would not answer another stage.
    case State::Ready:
    case State::Failed: return;
  }
}

void StageSm::completePcieAcquired() {
  if (barrier_->arrive(this)) stagesHelper_->doStageComplete(pcieAcquiredStage);
}

}  // namespace Tarnwell::SSO
