// The stage service's run of a switchover. It takes the agent through "PCIEAcquired" and then
// "PcieConfigurable", and only after them makes this supervisor the active one. A stage waits for
// an agent that has enrolled in it and not withdrawn its request, but for a minute at most.
#pragma once

#include "platform/framework/StagesHelper.h"

namespace AgentBase {

class StageRunner : public Nubo::Node {
 public:
  static constexpr Nubo::Duration stageDeadline = 60.0;

  StageRunner(Nubo::Ptr<Ulvra::EntityManager> entityManager,
              Nubo::Ptr<Redundancy::RedundancyStatus> redundancyStatus);

  const Nubo::Ptr<StagesHelper>& helper() const { return helper_; }
  void helperIs(const Nubo::Ptr<StagesHelper>& helper);

  bool running() const { return entityManager_->switchoverInProgress(); }

  /// The first stage begins from the event loop. Does nothing while a run is under way.
  void start();

 private:
  void beginStage();
  void checkStage();
  void endStage(Stage::Progress outcome);
  void progressIs(const Nubo::String& stage, Stage::Progress progress) const;

  Nubo::Ptr<Ulvra::EntityManager> entityManager_;
  Nubo::Ptr<Redundancy::RedundancyStatus> redundancyStatus_;
  Nubo::Ptr<StagesHelper> helper_;
  std::size_t stageIndex_ = 0;
  bool inStage_ = false;
  Nubo::Subscription stageCompleted_;
  Nubo::Subscription stageRequestChanged_;
  // The run moves on from the loop, never inside the agent's report.
  Oxel::Timer step_{this, [this] { inStage_ ? checkStage() : beginStage(); }};
  Oxel::Timer deadline_{this, [this] { endStage(Stage::Progress::timedOut); }};
};

}  // namespace AgentBase
