#include "platform/framework/CAgent.h"

#include "platform/framework/Cell.h"
#include "platform/state/Stage.h"

namespace AgentBase {

CAgent::CAgent(const Nubo::String& name) : name_(name) { agentUlvraNameIs(name); }

U16 CAgent::cellId() const { return Cell::cellId(); }

void CAgent::mountGroupIs(const Nubo::Ptr<Ulvra::MountGroup>& group) {
  mountGroup_ = group;
  mountStatusChanged_ = group->statusChanged().subscriberAdd(this, &CAgent::handleMountStatus);
}

void CAgent::handleMountStatus() {
  const auto status = mountGroup_->status();
  if (status == Ulvra::MountStatus::inProgress) return;
  doMountsComplete(status, entityManager_);
  if (status == Ulvra::MountStatus::complete && autoSetReady()) setReady();
}

void CAgent::setReady() {
  const auto statusIn = [this](U16 cell) {
    return entityManager_->getEntity<Agent::Status>(
        Cell::path("agent/status/" + agentUlvraName(), cell));
  };
  if (waitForActiveReady() && redundancyStatus_->mode() == Redundancy::RedundancyMode::standby) {
    if (const auto active = statusIn(3 - cellId()); active && !active->ready()) {
      activeReadyChanged_ = active->readyChanged().subscriberAdd(this, &CAgent::setReady);
      readinessModeChanged_ =
          redundancyStatus_->modeChanged().subscriberAdd(this, &CAgent::setReady);
      return;
    }
  }
  activeReadyChanged_.reset();
  readinessModeChanged_.reset();
  if (const auto own = statusIn(cellId())) own->readyIs(true);
}

}  // namespace AgentBase
