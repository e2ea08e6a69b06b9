#include "platform/framework/StageRunner.h"

#include "platform/framework/Cell.h"
#include "platform/trace/Trace.h"

namespace AgentBase {
namespace {

const Oxel::TraceHandle traceHandle{"Stage"};

constexpr std::array stages = {"PCIEAcquired", "PcieConfigurable"};

}  // namespace

StageRunner::StageRunner(Nubo::Ptr<Ulvra::EntityManager> entityManager,
                         Nubo::Ptr<Redundancy::RedundancyStatus> redundancyStatus)
    : entityManager_(std::move(entityManager)), redundancyStatus_(std::move(redundancyStatus)) {}

void StageRunner::helperIs(const Nubo::Ptr<StagesHelper>& helper) {
  helper_ = helper;
  // The new helper has not heard of the stage under way, which begins again for it.
  if (std::exchange(inStage_, false)) step_.armIn(0);
}

void StageRunner::start() {
  if (running()) return;
  for (const auto* stage : stages) progressIs(stage, Stage::Progress::notStarted);
  stageIndex_ = 0;
  step_.armIn(0);
  entityManager_->switchoverInProgressIs(true);
}

void StageRunner::beginStage() {
  inStage_ = true;
  progressIs(stages.at(stageIndex_), Stage::Progress::running);
  TRACE(1, "stage {} begins", stages.at(stageIndex_));
  if (deadline_.timeMin() == Oxel::never) deadline_.armIn(stageDeadline);

  const auto checkSoon = [this] { step_.armIn(0); };
  checkSoon();
  const auto helper = helper_;
  if (!helper) return;
  stageCompleted_ = helper->stageCompleted().subscriberAdd(this, checkSoon);
  if (const auto& status = helper->agentStatus()) {
    const auto handleRequest = [this, status](const Nubo::String& stage) {
      // Whoever asks for the stage only now has missed its beginning.
      if (stage == stages.at(stageIndex_) && status->stageRequestHas(stage)) inStage_ = false;
      step_.armIn(0);
    };
    stageRequestChanged_ = status->stageRequestChanged().subscriberAdd(this, handleRequest);
  }
  helper->beginStage(stages.at(stageIndex_));
}

void StageRunner::checkStage() {
  if (!helper_ || !helper_->holdsUp(stages.at(stageIndex_))) endStage(Stage::Progress::complete);
}

void StageRunner::endStage(Stage::Progress outcome) {
  inStage_ = false;
  deadline_.disarm();
  stageCompleted_.reset();
  stageRequestChanged_.reset();
  if (helper_) helper_->endStage();
  progressIs(stages.at(stageIndex_), outcome);
  if (outcome == Stage::Progress::timedOut) {
    TRACE(0, "stage {} timed out after {} seconds", stages.at(stageIndex_), stageDeadline);
  } else {
    TRACE(1, "stage {} is complete", stages.at(stageIndex_));
  }

  if (++stageIndex_ < stages.size()) return step_.armIn(0);
  step_.disarm();
  TRACE(1, "this supervisor is now the active one");
  redundancyStatus_->modeIs(Redundancy::RedundancyMode::active);
  entityManager_->switchoverInProgressIs(false);
}

void StageRunner::progressIs(const Nubo::String& stage, Stage::Progress progress) const {
  const auto path = Cell::path("stage/switchover/progress", 0);
  if (const auto progressDir = entityManager_->getEntity<Stage::ProgressDir>(path)) {
    progressDir->progressIs(stage, progress);
  }
}

}  // namespace AgentBase
