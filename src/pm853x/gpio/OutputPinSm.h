// Keeps an output pin at the value that its configuration entry asks for. The GpioDirSm owns one
// for each output pin that has such an entry.
#pragma once

#include "pm853x/gpio/PinSm.h"

namespace Tarnwell::GPIO {

class OutputPinSm : public Nubo::Node {
 public:
  OutputPinSm(Nubo::Ptr<PinSm> pinSm, Nubo::Ptr<const VarnPinConfig> pinConfig);
  NUBO_CREATOR(OutputPinSm);

  const Nubo::Ptr<PinSm>& pinSm() const { return pinSm_; }
  const Nubo::Ptr<const VarnPinConfig>& pinConfig() const { return pinConfig_; }

 private:
  const Nubo::String& name() const { return pinSm_->name(); }
  const Nubo::String& pinName() const { return pinSm_->pinName(); }
  PinSm::State state() const { return pinSm_->state(); }
  const VarnPinInit& pinInit() const { return *pinSm_->pinInit(); }
  const VarnPinStatus& pinStatus() const { return *pinSm_->pinStatus(); }

  void handlePinState();
  void handlePinConfig();

  Nubo::Ptr<PinSm> pinSm_;
  Nubo::Ptr<const VarnPinConfig> pinConfig_;

  Nubo::Subscription pinStateChanged_;
  Nubo::Subscription valueChanged_;
  Nubo::Subscription readyChanged_;
  Nubo::Subscription genIdChanged_;
};

}  // namespace Tarnwell::GPIO
