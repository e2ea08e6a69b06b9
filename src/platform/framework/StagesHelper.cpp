#include "platform/framework/StagesHelper.h"

#include "platform/framework/Framework.h"

namespace AgentBase {

StagesHelper::StagesHelper(Nubo::String stageClass,
                           const Nubo::Ptr<const Stage::Status>& /*status*/,
                           const Nubo::Ptr<const Stage::ProgressDir>& /*progressDir*/,
                           Nubo::Ptr<Stage::AgentConfig> agentConfig, CAgent* agent)
    : stageClass_(std::move(stageClass)), agentConfig_(std::move(agentConfig)), agent_(agent) {
  NUBO_ASSERT(agent_->framework_ != nullptr);
  agent_->framework_->switchover()->helperIs(this);
}

void StagesHelper::doStageComplete(const Nubo::String& stage) {
  complete_.insert(stage);
  if (agentStatus()) agentStatus()->completeStageAdd(stage);
  stageCompleted_.publish(stage);
}

void StagesHelper::beginStage(const Nubo::String& stage) {
  complete_.erase(stage);
  if (agentStatus()) agentStatus()->completeStageDel(stage);
  if (agentConfig_) agentConfig_->stageIs(stage);
  agent_->doStage(stageClass_, stage);
}

void StagesHelper::endStage() {
  if (agentConfig_) agentConfig_->stageIs("");
}

bool StagesHelper::holdsUp(const Nubo::String& stage) const {
  const bool withdrawn = agentStatus() && !agentStatus()->stageRequestHas(stage);
  return enrolled_.contains(stage) && !withdrawn && !complete_.contains(stage);
}

AsyncStagesHelperWrapper::AsyncStagesHelperWrapper(Nubo::String stageClass,
                                                   Nubo::Ptr<const Stage::Status> status,
                                                   Nubo::Ptr<const Stage::ProgressDir> progressDir,
                                                   Nubo::Ptr<Oxel::Dir> agentConfigDir,
                                                   Nubo::Ptr<Stage::AgentStatus> agentStatus,
                                                   CAgent* agent, Nubo::String name)
    : stageClass_(std::move(stageClass)),
      status_(std::move(status)),
      progressDir_(std::move(progressDir)),
      agentConfigDir_(std::move(agentConfigDir)),
      agentStatus_(std::move(agentStatus)),
      agent_(agent),
      name_(std::move(name)) {
  timer_.armIn(0);
}

void AsyncStagesHelperWrapper::buildHelper() {
  const auto config =
      agentConfigDir_ ? agentConfigDir_->createEntity<Stage::AgentConfig>(name_) : nullptr;
  const auto helper = Nubo::make<StagesHelper>(stageClass_, status_, progressDir_, config, agent_);
  helper->agentStatusIs(agentStatus_);
  agent_->stagesHelperReady(helper);
}

}  // namespace AgentBase
