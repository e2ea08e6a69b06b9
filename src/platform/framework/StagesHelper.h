// An agent's end of one class of stages: it enrols in a stage here, is called through doStage when
// the stage runs, and reports back when its part is done. Repeats of any of these do no harm.
#pragma once

#include "platform/framework/CAgent.h"
#include "platform/state/Stage.h"

namespace AgentBase {

class StagesHelper : public Nubo::Node {
 public:
  /// The agent holds the helper. Any of the entities may be null.
  StagesHelper(Nubo::String stageClass, const Nubo::Ptr<const Stage::Status>& status,
               const Nubo::Ptr<const Stage::ProgressDir>& progressDir,
               Nubo::Ptr<Stage::AgentConfig> agentConfig, CAgent* agent);

  NUBO_ATTRIBUTE(Nubo::Ptr<Stage::AgentStatus>, agentStatus);

  /// Makes the stage wait for this agent.
  void waitForStage(const Nubo::String& stage) { enrolled_.insert(stage); }
  void doStageComplete(const Nubo::String& stage);

  /// Carries the stage of each report.
  const Nubo::Publisher<Nubo::String>& stageCompleted() const { return stageCompleted_; }

 private:
  friend class StageRunner;

  /// Hands the stage to the agent.
  void beginStage(const Nubo::String& stage);
  void endStage();
  /// Whether the stage under way still waits for this agent.
  bool holdsUp(const Nubo::String& stage) const;

  Nubo::String stageClass_;
  Nubo::Ptr<Stage::AgentConfig> agentConfig_;
  CAgent* agent_;
  std::set<Nubo::String> enrolled_;
  std::set<Nubo::String> complete_;
  Nubo::Publisher<Nubo::String> stageCompleted_{this};
};

/// Has a helper built from the event loop, and passed to the agent's stagesHelperReady.
class AsyncStagesHelperWrapper : public Nubo::Node {
 public:
  /// The helper's agent configuration is the entry `name` of `agentConfigDir`.
  AsyncStagesHelperWrapper(Nubo::String stageClass, Nubo::Ptr<const Stage::Status> status,
                           Nubo::Ptr<const Stage::ProgressDir> progressDir,
                           Nubo::Ptr<Oxel::Dir> agentConfigDir,
                           Nubo::Ptr<Stage::AgentStatus> agentStatus, CAgent* agent,
                           Nubo::String name);
  NUBO_CREATOR(AsyncStagesHelperWrapper);

  const Nubo::Ptr<const Stage::ProgressDir>& progressDir() const { return progressDir_; }
  const Nubo::Ptr<Oxel::Dir>& agentConfigDir() const { return agentConfigDir_; }
  const Nubo::Ptr<Stage::AgentStatus>& agentStatus() const { return agentStatus_; }

 private:
  void buildHelper();

  Nubo::String stageClass_;
  Nubo::Ptr<const Stage::Status> status_;
  Nubo::Ptr<const Stage::ProgressDir> progressDir_;
  Nubo::Ptr<Oxel::Dir> agentConfigDir_;
  Nubo::Ptr<Stage::AgentStatus> agentStatus_;
  CAgent* agent_;
  Nubo::String name_;
  Oxel::Timer timer_{this, &AsyncStagesHelperWrapper::buildHelper};
};

}  // namespace AgentBase
