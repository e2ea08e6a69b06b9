#include "platform/framework/Framework.h"

namespace AgentBase {

void Framework::launch(const Nubo::Ptr<CAgent>& agent, const Nubo::String& sliceId) {
  stop();
  agent_ = agent;
  agent->framework_ = this;
  agent->sliceId_ = sliceId;
  agent->entityManager_ = entityManager_;
  agent->scheduler_ = Nubo::make<Kelvo::TaskScheduler>();
  agent->redundancyStatus_ = redundancyStatus_;
  agent->doPreInit();
  agent->doInit();
}

void Framework::stop() {
  switchover_->helperIs(nullptr);
  agent_.reset();
}

}  // namespace AgentBase
