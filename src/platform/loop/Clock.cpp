#include "platform/loop/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Oxel {
namespace {

constexpr Seconds virtualEpoch = 1000.0;

}  // namespace

const Nubo::Ptr<Clock>& ActivityFacility::clock() {
  static const auto clock = Nubo::make<Clock>();
  return clock;
}

Seconds Clock::time() const {
  if (source_ == Source::Virtual) return virtualTime_;
  const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<Seconds>(sinceBoot).count();
}

void Clock::sourceIs(Source source) {
  NUBO_ASSERT(timers_.empty());
  source_ = source;
  virtualTime_ = virtualEpoch;
}

void Clock::sleep(Nubo::Duration duration) {
  if (source_ == Source::Virtual) return jumpTo(virtualTime_ + duration);
  std::this_thread::sleep_for(std::chrono::duration<Seconds>(duration));
}

Seconds Clock::nextDeadline() const { return timers_.empty() ? never : timers_.begin()->first; }

void Clock::jumpTo(Seconds time) { virtualTime_ = std::max(virtualTime_, time); }

bool Clock::fireNext(Seconds now, U64 armings) {
  if (nextDeadline() > now) return false;
  auto& timer = *timers_.begin()->second;
  if (timer.arming_ > armings) return false;
  timer.disarm();
  timer.notify();
  return true;
}

Clock::NotifieeConst::NotifieeConst(const Nubo::Node* reactor, std::function<void()> handler)
    : reactor_(reactor), handler_(std::move(handler)), clock_(ActivityFacility::clock()) {}

void Clock::NotifieeConst::notifierIs(const Nubo::Ptr<const Clock>& clock) {
  const Seconds time = timeMin_;
  disarm();
  clock_ = clock;
  timeMinIs(time);
  notify();
}

void Clock::NotifieeConst::timeMinIs(Seconds time) {
  if (timeMin_ < never) clock_->timers_.erase(position_);
  timeMin_ = time;
  if (time < never) {
    position_ = clock_->timers_.emplace(time, this);
    arming_ = ++clock_->armings_;
  }
}

void Clock::NotifieeConst::notify() {
  if (const Nubo::HandlerScope scope(reactor_); scope) handler_();
}

}  // namespace Oxel
