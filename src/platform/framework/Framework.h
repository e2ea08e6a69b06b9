// The inside of an agent process: the state database, the redundancy status, the stage service and
// the one agent that they serve. The program fills the database, launches the agent and runs the
// event loop.
#pragma once

#include "platform/framework/StageRunner.h"
#include "platform/runtime/Child.h"

namespace AgentBase {

/// What an agent library exports.
using AgentFactory = Nubo::Ptr<CAgent>(const Nubo::String& name);

class Framework {
 public:
  Framework() = default;
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;
  ~Framework() { stop(); }

  const Nubo::Ptr<Ulvra::EntityManager>& entityManager() const { return entityManager_; }
  const Nubo::Ptr<Redundancy::RedundancyStatus>& redundancyStatus() const {
    return redundancyStatus_;
  }
  const Nubo::Ptr<StageRunner>& switchover() const { return switchover_; }
  Nubo::Ptr<CAgent> agent() const { return agent_.get(); }

  /// Runs doPreInit and doInit, after stopping any earlier agent; the rest follows from the loop.
  void launch(const Nubo::Ptr<CAgent>& agent, const Nubo::String& sliceId = {});
  /// Drops the agent, as the end of its process would. The database stays.
  void stop();

 private:
  Nubo::Ptr<Ulvra::EntityManager> entityManager_ = Nubo::make<Ulvra::EntityManager>();
  Nubo::Ptr<Redundancy::RedundancyStatus> redundancyStatus_ =
      Nubo::make<Redundancy::RedundancyStatus>("redundancy");
  Nubo::Ptr<StageRunner> switchover_ = Nubo::make<StageRunner>(entityManager_, redundancyStatus_);
  Nubo::Child<CAgent> agent_{nullptr};
};

}  // namespace AgentBase
