// Entities of the stage service, which takes the agents through a switchover step by step.
#pragma once

#include "platform/runtime/Enum.h"
#include "platform/runtime/Record.h"
#include "platform/state/Fields.h"

namespace Agent {

struct Status : Oxel::Entity {
  OXEL_ENTITY(Agent::Status);
  OXEL_ATTRIBUTE(bool, ready);
};

}  // namespace Agent

namespace Stage {

struct StageRequest {
  Nubo::String agent;
  Nubo::String stage;
  /// What the agent expects the stage to take, and whether the run depends on it. Both are
  /// advisory: every stage has the same deadline, and the run always goes on.
  Nubo::Duration expectedDuration = 0;
  bool critical = false;
  NUBO_RECORD(StageRequest, agent, stage, expectedDuration, critical);
};

/// What an agent tells the stage service.
struct AgentStatus : Oxel::Entity {
  OXEL_ENTITY(Stage::AgentStatus);
  OXEL_MAP(Nubo::String, StageRequest, stageRequest);
  /// The stages of the last run that the agent has reported complete.
  OXEL_SET(Nubo::String, completeStage);

  void stageRequestIs(const StageRequest& request) { stageRequestIs(request.stage, request); }
};

/// What the stage service tells an agent.
struct AgentConfig : Oxel::Entity {
  OXEL_ENTITY(Stage::AgentConfig);
  /// The stage that the agent is in; empty between stages.
  OXEL_ATTRIBUTE(Nubo::String, stage);
};

/// The service's own status.
struct Status : Oxel::Entity {
  OXEL_ENTITY(Stage::Status);
};

NUBO_ENUM(Progress, U8, (notStarted, 0), (running, 1), (complete, 2), (timedOut, 3));

struct ProgressDir : Oxel::Entity {
  OXEL_ENTITY(Stage::ProgressDir);
  /// By stage.
  OXEL_MAP(Nubo::String, Progress, progress);
};

}  // namespace Stage
