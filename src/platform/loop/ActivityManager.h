// The event loop of the process's one thread. Each pass waits for a descriptor or the next
// deadline, notifies the descriptors that are readable, and fires the timers that are due. On the
// virtual clock it never waits: when nothing is ready it jumps to the next deadline.
#pragma once

#include <poll.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/loop/Clock.h"

namespace Oxel {

class FileDescriptor;

class ActivityManager {
 public:
  ActivityManager(const ActivityManager&) = delete;
  ActivityManager& operator=(const ActivityManager&) = delete;

  const Nubo::Ptr<Clock>& clock() const { return clock_; }

  /// Runs until `duration` has passed (0: until nothing more is due, on the virtual clock).
  void runFor(Nubo::Duration duration);
  /// Runs until `done` holds, but for `limit` at most. Returns whether it holds.
  bool runUntil(const std::function<bool()>& done, Nubo::Duration limit);

  /// Ends the process: no further timer or descriptor is served, the loop returns, and the
  /// program that runs it exits with `status`.
  void exit(int status) { exitStatus_ = status; }
  std::optional<int> exitStatus() const { return exitStatus_; }
  void exitStatusDel() { exitStatus_.reset(); }

 private:
  friend ActivityManager& activityManager();
  friend class FileDescriptor;

  ActivityManager();

  /// Returns whether anything was ready.
  bool runPass(Seconds end);
  bool serveDescriptors(Seconds wakeUp);
  int waitUntil(Seconds wakeUp);

  Nubo::Ptr<Clock> clock_ = ActivityFacility::clock();
  std::vector<FileDescriptor*> descriptors_;
  std::vector<pollfd> polled_;
  std::vector<FileDescriptor*> watched_;  // Parallel to polled_.
  int alarm_;
  Seconds alarmTime_ = never;
  std::optional<int> exitStatus_;
  bool running_ = false;
};

ActivityManager& activityManager();

}  // namespace Oxel
