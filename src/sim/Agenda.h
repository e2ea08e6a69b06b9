// What a simulated switch is going to do, and when. It needs no event loop: whoever looks at the
// switch first brings it up to the clock's time.
#pragma once

#include <functional>
#include <vector>

#include "platform/loop/Clock.h"

namespace Sim {

class Agenda {
 public:
  /// Called when something is planned, or has happened that shows outside the switch.
  std::function<void()> onChange = [] {};

  /// Plans `action` in place of whatever was planned for `subject`. A delay counts from the due
  /// time of the action that is running, if any.
  void plan(const void* subject, Nubo::Duration delay, std::function<void()> action);
  void cancel(const void* subject);
  void clear() { entries_.clear(); }

  Seconds nextTime() const { return entries_.empty() ? Oxel::never : entries_.front().time; }

  /// Runs the actions that are due, in order.
  void catchUp() {
    if (!entries_.empty()) runDue();
  }

 private:
  struct Entry {
    Seconds time;
    const void* subject;
    std::function<void()> action;
  };

  void runDue();

  std::vector<Entry> entries_;  // By time.
  Seconds runningAt_ = 0;       // 0 outside an action.
};

}  // namespace Sim
