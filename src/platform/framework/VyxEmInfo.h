// The supervisor's redundancy mode as the hardware arbitrates it. It turns "active" the moment the
// other supervisor fails, before the stage service has begun a switchover.
#pragma once

#include "platform/runtime/Publisher.h"

namespace VyxEm {

/// Sets the mode of the supervisor in `slot`; a change raises the kernel event.
void localRedundancyModeIs(U16 slot, const Nubo::String& mode);

class VyxEmInfo : public Nubo::Node {
 public:
  VyxEmInfo(Nubo::String name, U16 slot, bool wantsEvents);

  const Nubo::String& name() const { return name_; }
  /// Empty until it has been set.
  Nubo::String localRedundancyMode() const;

  /// Carries the slot.
  const Nubo::Publisher<U16>& kernelEvent() const { return kernelEvent_; }

 private:
  Nubo::String name_;
  U16 slot_;
  Nubo::Publisher<U16> kernelEvent_{this};
  Nubo::Subscription modeChanged_;
};

}  // namespace VyxEm
