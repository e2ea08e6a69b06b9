/*
 * Keeps the planned actions sorted by due time, at most one for each subject, and runs those that
 * are due. Actions with equal times run in the order in which they were planned.
 */
#include "sim/Agenda.h"

#include <algorithm>

namespace Sim {

void Agenda::plan(const void* subject, Nubo::Duration delay, std::function<void()> action) {
  cancel(subject);
  // An action due at 10 but run at 12 that plans with a delay of 1 gets 11, which still runs in
  // the same pass.
  const Seconds time = (runningAt_ > 0 ? runningAt_ : Oxel::System::currentTime()) + delay;
  if (time == Oxel::never) return;
  const auto later = std::ranges::upper_bound(entries_, time, {}, &Entry::time);
  entries_.insert(later, {time, subject, std::move(action)});
  onChange();
}

void Agenda::cancel(const void* subject) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.subject == subject; });
}

void Agenda::runDue() {
  if (runningAt_ > 0) return;
  for (const Seconds now = Oxel::System::currentTime(); nextTime() <= now;) {
    const Entry entry = std::move(entries_.front());
    // The entry goes before its action runs, so the action may plan for its own subject again.
    entries_.erase(entries_.begin());
    runningAt_ = entry.time;
    entry.action();
    runningAt_ = 0;
  }
}

}  // namespace Sim
