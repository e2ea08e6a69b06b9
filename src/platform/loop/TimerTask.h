// Named one-shot tasks. The owner subscribes to `run` and takes it as the expiry.
#pragma once

#include "platform/loop/Clock.h"
#include "platform/runtime/Publisher.h"

namespace Kelvo {

/// Runs tasks from the event loop, each at its time.
class TaskScheduler : public Nubo::Node {
 public:
  Seconds time() const { return Oxel::System::currentTime(); }
};

class TimerTask : public Nubo::Node {
 public:
  TimerTask(Nubo::Ptr<TaskScheduler> scheduler, int priority, Nubo::String name)
      : scheduler_(std::move(scheduler)), priority_(priority), name_(std::move(name)) {}

  int priority() const { return priority_; }
  const Nubo::String& name() const { return name_; }

  void scheduleTaskDelay(Nubo::Duration delay) { timer_.timeMinIs(scheduler_->time() + delay); }
  void stopTimerTask() { timer_.disarm(); }

  /// Carries the time at which the task runs.
  const Nubo::Publisher<Seconds>& run() const { return run_; }

 private:
  Nubo::Ptr<TaskScheduler> scheduler_;
  int priority_;
  Nubo::String name_;
  Nubo::Publisher<Seconds> run_{this};
  Oxel::Timer timer_{this, [this] { run_.publish(scheduler_->time()); }};
};

}  // namespace Kelvo
