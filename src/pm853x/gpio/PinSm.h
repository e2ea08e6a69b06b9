// One configured pin: a run of lines that together hold a number. It owns a GpioSm for each line,
// derives its state from theirs, publishes the value that they make up, and splits a value to be
// written among them. The GpioDirSm owns it.
#pragma once

#include "platform/runtime/Child.h"
#include "platform/state/Gpio.h"
#include "pm853x/gpio/GpioSm.h"

namespace Tarnwell::GPIO {

class GpioDirSm;

using Hardware::Gpio::VarnPinConfig;
using Hardware::Gpio::VarnPinInit;
using Hardware::Gpio::VarnPinStatus;

class PinSm : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(State, U8, (Init, 0), (Busy, 1), (Misconfigured, 2), (Ready, 3), (Failed, 4));

  /// A pin whose lines cannot all be found on the switch gets none, and stays in Init.
  PinSm(Nubo::Ptr<const VarnPinInit> pinInit, Nubo::Ptr<VarnPinStatus> pinStatus,
        GpioDirSm* gpioDirSm);
  NUBO_CREATOR(PinSm);

  const Nubo::Ptr<const VarnPinInit>& pinInit() const { return pinInit_; }
  const Nubo::Ptr<VarnPinStatus>& pinStatus() const { return pinStatus_; }
  GpioDirSm* gpioDirSm() const { return gpioDirSm_; }
  const Nubo::String& name() const { return pinInit_->name(); }
  const Nubo::String& pinName() const { return pinInit_->pinName(); }

  // The lines are made and checked once, so these two stay as they were then, whatever is written
  // into `pinInit` afterwards.
  U8 bitCount() const { return bitCount_; }
  VarnPinInit::Direction direction() const { return direction_; }

  /// Whether the pin may be driven: it was made as an output, and is still meant to be one.
  bool isOutput() const;
  /// The bits of a value that have a line.
  U32 valueMask() const;

  Nubo::Ptr<GpioSm> gpio(U5 bitNo) const { return gpio_.find(bitNo); }
  /// The lines, in ascending order.
  std::vector<Nubo::Ptr<GpioSm>> gpio() const { return gpio_.snapshot(); }

  NUBO_HANDLED_ATTRIBUTE(State, state, handleState, State::Init);

  /// False for a pin that has been removed, whatever its last state was.
  bool isReady() const { return state() == State::Ready && hasNotificationActive(); }

  /// What this pin last published. The status entity may since have had other writers.
  U32 publishedValue() const { return publishedValue_; }

  /// Called by a line after each change of its state.
  void handleGpioState();

  // Both only in Ready. Whoever hears of a new status may do anything, even remove the pin.
  void updatePinStatus();
  void requestSetPinValue(U32 value);

 private:
  void gpioInit();
  State stateOfLines() const;
  U32 polarizedPinValue(U32 value) const;
  void handleState();

  Nubo::Ptr<const VarnPinInit> pinInit_;
  Nubo::Ptr<VarnPinStatus> pinStatus_;
  GpioDirSm* gpioDirSm_;
  U8 bitCount_;
  VarnPinInit::Direction direction_;
  Nubo::Children<U5, GpioSm> gpio_{this};
  U32 publishedValue_ = 0;
  bool isSplittingValue_ = false;
};

}  // namespace Tarnwell::GPIO
