// The agent reports a stage once, but each of its switches has a part in it. The slice agent owns
// this record of the stage reactors that the stage still waits for.
#pragma once

#include <set>

#include "platform/runtime/Node.h"

namespace Tarnwell {

class StageBarrier : public Nubo::Node {
 public:
  using Member = const Nubo::Node*;

  /// A stage that is under way does not wait for a new member, which has missed its start.
  void join(Member member) { members_.insert(member); }

  /// The stage has reached `member`. It reaches them one by one, so the first stands for all.
  void enter(Member member) {
    if (awaited_.empty()) awaited_ = members_;
    awaited_.insert(member);
  }

  /// Returns whether the stage is now to be reported: `member` was the last that it waited for, and
  /// is not merely going down with the agent.
  [[nodiscard]] bool arrive(Member member) {
    return awaited_.erase(member) != 0 && awaited_.empty() && hasNotificationActive();
  }

  /// No later stage waits for `member`.
  void leave(Member member) { members_.erase(member); }

 private:
  std::set<Member> members_;
  std::set<Member> awaited_;
};

}  // namespace Tarnwell
