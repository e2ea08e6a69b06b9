#include "platform/loop/ActivityManager.h"

#include <sys/timerfd.h>

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cmath>

#include "platform/loop/FileDescriptor.h"

namespace Oxel {
namespace {

bool isWatched(const FileDescriptor& file) {
  // A readable descriptor that nobody reads would wake the loop for ever.
  return file.descriptor() >= 0 && file.notifyOnReadable() && file.readable().isHeard();
}

/// The setting of a timer descriptor for the absolute `time`, rounded up; all zeros disarm it.
itimerspec alarmSetting(Seconds time) {
  constexpr Seconds farthest = 9e9;  // What 63 bits of nanoseconds hold.
  constexpr S64 perSecond = 1'000'000'000;
  if (time > farthest) return {};
  const S64 nanoseconds = std::llround(time * perSecond) + 1;
  return {.it_interval = {}, .it_value = {nanoseconds / perSecond, nanoseconds % perSecond}};
}

}  // namespace

ActivityManager& activityManager() {
  static auto* const manager = new ActivityManager;  // Outlives every static descriptor.
  return *manager;
}

ActivityManager::ActivityManager() : alarm_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
  NUBO_ASSERT(alarm_ >= 0);
}

void ActivityManager::runFor(Nubo::Duration duration) {
  runUntil([] { return false; }, duration);
}

bool ActivityManager::runUntil(const std::function<bool()>& done, Nubo::Duration limit) {
  NUBO_ASSERT(!running_);
  running_ = true;
  const Seconds end = clock_->time() + limit;
  const bool isVirtual = clock_->source() == Clock::Source::Virtual;
  bool reached = done();
  for (bool more = true; more && !reached && !exitStatus_;) {
    const bool busy = runPass(end);
    reached = done();
    // Virtual time stands still while there is work, so the last moment is worked off in full.
    more = clock_->time() < end || (isVirtual && busy && clock_->time() == end);
    if (isVirtual && more && !busy) clock_->jumpTo(std::min(clock_->nextDeadline(), end));
  }
  running_ = false;
  return reached;
}

bool ActivityManager::runPass(Seconds end) {
  bool busy = serveDescriptors(std::min(clock_->nextDeadline(), end));

  // What a timer arms waits for the next pass, so that timers cannot starve the descriptors.
  const Seconds now = clock_->time();
  const U64 armings = clock_->armings_;
  while (!exitStatus_ && clock_->fireNext(now, armings)) busy = true;
  return busy;
}

bool ActivityManager::serveDescriptors(Seconds wakeUp) {
  polled_.clear();
  watched_.clear();
  for (auto* file : descriptors_) {
    if (!isWatched(*file)) continue;
    polled_.push_back({file->descriptor(), POLLIN, 0});
    watched_.push_back(file);
  }
  if (waitUntil(wakeUp) <= 0) return false;

  // A handler may close or destroy any other descriptor.
  boost::container::small_vector<std::pair<Nubo::Ptr<FileDescriptor>, int>, 4> ready;
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    if (polled_[i].revents != 0) ready.emplace_back(watched_[i], polled_[i].fd);
  }
  for (const auto& [file, descriptor] : ready) {
    if (exitStatus_ || file->descriptor() != descriptor || !file->notifyOnReadable()) continue;
    file->readable().publish(descriptor);
  }
  return !ready.empty();
}

int ActivityManager::waitUntil(Seconds wakeUp) {
  if (clock_->source() == Clock::Source::Virtual || wakeUp <= clock_->time()) {
    return polled_.empty() ? 0 : ::poll(polled_.data(), polled_.size(), 0);
  }

  if (wakeUp == never) return ::poll(polled_.data(), polled_.size(), -1);

  // The kernel stretches a poll's own timeout by a thousandth; a timer descriptor is exact.
  if (wakeUp != alarmTime_) {
    const auto setting = alarmSetting(wakeUp);
    ::timerfd_settime(alarm_, TFD_TIMER_ABSTIME, &setting, nullptr);
    alarmTime_ = wakeUp;
  }
  polled_.push_back({alarm_, POLLIN, 0});
  return ::poll(polled_.data(), polled_.size(), -1);
}

}  // namespace Oxel
