// The process's clock and its one-shot timers. The clock is either real or virtual; a virtual one
// moves only when the event loop, or a sleep, moves it.
#pragma once

#include <functional>
#include <limits>
#include <map>

#include "platform/runtime/Node.h"

namespace Oxel {

inline constexpr Seconds never = std::numeric_limits<Seconds>::infinity();

class Clock : public Nubo::Node {
 public:
  class NotifieeConst;
  enum class Source { Real, Virtual };

  /// Monotonic, and always above 0.
  Seconds time() const;

  Source source() const { return source_; }
  /// No timer may be armed. Virtual time always starts from the same moment.
  void sourceIs(Source source);

  /// Blocks the thread; no timer fires meanwhile.
  void sleep(Nubo::Duration duration);

  std::size_t armedTimers() const { return timers_.size(); }

 private:
  friend class ActivityManager;
  using Timers = std::multimap<Seconds, NotifieeConst*>;  // Equal keys keep their order.

  Seconds nextDeadline() const;
  void jumpTo(Seconds time);
  /// Fires the first timer if it is due at `now` and among the first `armings` ever armed.
  bool fireNext(Seconds now, U64 armings);

  Source source_ = Source::Real;
  Seconds virtualTime_ = 0;
  mutable Timers timers_;
  mutable U64 armings_ = 0;
};

/// A one-shot timer, as a member of the reactor whose handler it runs. It fires from the event
/// loop, never inside the call that arms it.
class Clock::NotifieeConst {
 public:
  /// `reactor` is null for an owner that is not a node.
  NotifieeConst(const Nubo::Node* reactor, std::function<void()> handler);
  template <class Reactor, class Handler>
  requires std::is_member_function_pointer_v<Handler> NotifieeConst(Reactor* reactor,
                                                                    Handler handler)
      : NotifieeConst(reactor, [reactor, handler] { (reactor->*handler)(); }) {}
  NotifieeConst(const NotifieeConst&) = delete;
  NotifieeConst& operator=(const NotifieeConst&) = delete;
  ~NotifieeConst() { disarm(); }

  /// Attaches the timer to `clock`, which runs the handler once. One that was never attached
  /// follows the activity clock.
  void notifierIs(const Nubo::Ptr<const Clock>& clock);

  /// The time at which the timer fires; `never` when it is not armed.
  Seconds timeMin() const { return timeMin_; }
  void timeMinIs(Seconds time);
  void armIn(Nubo::Duration delay) { timeMinIs(clock_->time() + delay); }
  void disarm() { timeMinIs(never); }

 private:
  friend class Clock;
  void notify();

  const Nubo::Node* reactor_;
  std::function<void()> handler_;
  Nubo::Ptr<const Clock> clock_;
  Seconds timeMin_ = never;
  Timers::iterator position_;
  U64 arming_ = 0;
};

using Timer = Clock::NotifieeConst;

namespace ActivityFacility {
const Nubo::Ptr<Clock>& clock();
}

namespace System {
inline Seconds currentTime() { return ActivityFacility::clock()->time(); }
}  // namespace System

}  // namespace Oxel
