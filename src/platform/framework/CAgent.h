// The base of every agent: what the framework gives it, and the callbacks that drive it. They come
// in the order doPreInit, doInit, doMountsComplete, and later stagesHelperReady and doStage.
#pragma once

#include "platform/loop/TimerTask.h"
#include "platform/state/EntityManager.h"
#include "platform/state/Redundancy.h"

namespace AgentBase {

class Framework;
class StagesHelper;

class CAgent : public Nubo::Node, public Ulvra::Mounter {
 public:
  const Nubo::String& name() const { return name_; }

  /// The agent's name in the state database; its own name unless set.
  NUBO_ATTRIBUTE(Nubo::String, agentUlvraName);
  /// Whether the framework marks the agent ready once its mounts are complete.
  NUBO_ATTRIBUTE(bool, autoSetReady, true);
  /// Whether a standby's readiness also waits for that of the active supervisor's agent.
  NUBO_ATTRIBUTE(bool, waitForActiveReady, true);

  // All of these are present from doPreInit on.
  U16 cellId() const;
  const Nubo::String& sliceId() const { return sliceId_; }
  const Nubo::Ptr<Ulvra::EntityManager>& entityManager() const { return entityManager_; }
  const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler() const { return scheduler_; }
  const Nubo::Ptr<const Redundancy::RedundancyStatus>& redundancyStatus() const {
    return redundancyStatus_;
  }

  /// The group that doInit opened.
  const Nubo::Ptr<Ulvra::MountGroup>& mountGroup() const { return mountGroup_; }
  void mountGroupIs(const Nubo::Ptr<Ulvra::MountGroup>& group) override;

  virtual void doPreInit() {}
  virtual void doInit() {}
  virtual void doMountsComplete(Ulvra::MountStatus /*status*/,
                                const Nubo::Ptr<Ulvra::EntityManager>& /*em*/) {}
  virtual void stagesHelperReady(const Nubo::Ptr<StagesHelper>& /*helper*/) {}
  virtual void doStage(const Nubo::String& /*stageClass*/, const Nubo::String& /*stage*/) {}

 protected:
  explicit CAgent(const Nubo::String& name);

 private:
  friend class Framework;
  friend class StagesHelper;

  void handleMountStatus();
  void setReady();

  Nubo::String name_;
  Nubo::String sliceId_;
  Nubo::Ptr<Ulvra::EntityManager> entityManager_;
  Nubo::Ptr<Kelvo::TaskScheduler> scheduler_;
  Nubo::Ptr<const Redundancy::RedundancyStatus> redundancyStatus_;
  Nubo::Ptr<Ulvra::MountGroup> mountGroup_;
  Nubo::Subscription mountStatusChanged_;
  // Both are held while a standby's readiness waits: the peer may fail before it is ever ready.
  Nubo::Subscription activeReadyChanged_;
  Nubo::Subscription readinessModeChanged_;
  Framework* framework_ = nullptr;
};

}  // namespace AgentBase
