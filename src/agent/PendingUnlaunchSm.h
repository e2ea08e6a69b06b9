// Ends the process after a delay, in which what the agent has withdrawn from the state database
// can reach its readers. The agent owns it from its cleanup on.
#pragma once

#include "platform/loop/TimerTask.h"
#include "platform/runtime/Child.h"

namespace Tarnwell {

class PendingUnlaunchSm : public Nubo::Node {
 public:
  PendingUnlaunchSm(Nubo::Duration taskDelay, const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler);

 private:
  static void handleTimeout();

  Nubo::Child<Kelvo::TimerTask> timerTask_{this};
  Nubo::Subscription timedOut_;
};

}  // namespace Tarnwell
