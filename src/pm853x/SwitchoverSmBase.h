// The state of one switch's switchover. The switchover machine derives from this and drives it; the
// switch driver and the port-binding machines follow it without knowing that machine.
#pragma once

#include "platform/runtime/Attribute.h"
#include "platform/runtime/Enum.h"

namespace Tarnwell::SSO {

class SwitchoverSmBase : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(State, U8, (Ready, 0), (Started, 1), (WaitForPortStatus, 2),
                   (WaitForPortMigration, 3), (WaitForEndpoints, 4), (Finished, 5), (Failed, 6));

  /// A change made by handleState is published before the one that caused it, so a subscriber
  /// goes by the current state and not by the order of notifications.
  NUBO_HANDLED_ATTRIBUTE(State, state, handleState, State::Ready);

  /// Finished, but the switch has not shown that it took the clear of the mark: it did not answer,
  /// or lost the write. The mark that it may still hold is this switchover's own.
  bool markLeft() const { return markLeft_; }

 protected:
  virtual void handleState() = 0;
  /// Before the state becomes Finished.
  void markLeftIs(bool left) { markLeft_ = left; }

 private:
  bool markLeft_ = false;
};

}  // namespace Tarnwell::SSO
