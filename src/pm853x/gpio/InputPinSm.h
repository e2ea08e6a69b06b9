// Feeds the polled levels of the switch's pins into one input pin, and wakes the poller when that
// pin becomes ready. The PollSm owns it.
#pragma once

#include <optional>

#include "pm853x/gpio/PinSm.h"

namespace Microsemi::MRPC {
class GpioAllPinStatus;
}

namespace Tarnwell::GPIO {

class PollSm;

class InputPinSm : public Nubo::Node {
 public:
  InputPinSm(Nubo::Ptr<PinSm> pinSm, PollSm* pollSm);
  NUBO_CREATOR(InputPinSm);

  const Nubo::Ptr<PinSm>& pinSm() const { return pinSm_; }
  const Nubo::String& name() const { return pinSm_->name(); }
  const Nubo::String& pinName() const { return pinSm_->pinName(); }
  bool isReady() const { return pinSm_->isReady(); }

  /// Only while the pin is ready. A line that `status` does not cover keeps its value, and is
  /// traced when the first reply, or the first with another pin count, leaves it out.
  void setPinStatus(const Microsemi::MRPC::GpioAllPinStatus& status);

 private:
  void handlePinState();

  Nubo::Ptr<PinSm> pinSm_;
  PollSm* pollSm_;
  Nubo::Subscription pinStateChanged_;
  std::optional<U16> pinCount_;  // Of the last reply.
};

}  // namespace Tarnwell::GPIO
