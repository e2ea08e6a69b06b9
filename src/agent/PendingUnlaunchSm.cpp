#include "agent/PendingUnlaunchSm.h"

#include "agent/Agent.h"
#include "platform/loop/ActivityManager.h"

namespace Tarnwell {

PendingUnlaunchSm::PendingUnlaunchSm(Nubo::Duration taskDelay,
                                     const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler) {
  timerTask_ = Nubo::make<Kelvo::TimerTask>(scheduler, Agent::taskPriority, "PendingUnlaunchSm");
  timedOut_ = timerTask_->run().subscriberAdd(this, &PendingUnlaunchSm::handleTimeout);
  timerTask_->scheduleTaskDelay(taskDelay);
}

void PendingUnlaunchSm::handleTimeout() { Oxel::activityManager().exit(0); }

}  // namespace Tarnwell
