// One line of a pin, which is one GPIO pin of the switch. It checks that the firmware has set the
// line up as the configuration expects, reads its value, and then serves writes. After a failed
// command it starts again from the checks. Its PinSm owns it, and hears of every change of state.
#pragma once

#include "chip/mrpc/Requester.h"
#include "chip/types/GpioTypes.h"
#include "platform/loop/Clock.h"
#include "platform/state/Gpio.h"

namespace Tarnwell::GPIO {

class PinSm;

class GpioSm : public Nubo::Node {
 public:
  using PinId = Microsemi::GPIO::PinId;
  using PinValue = Microsemi::GPIO::PinValue;

  NUBO_NESTED_ENUM(State, U8, (Init, 0), (WaitDirectionConfig, 1), (WaitPolarityConfig, 2),
                   (Misconfigured, 3), (Ready, 4), (WaitGetPinValue, 5), (WaitSetPinValue, 6),
                   (Failed, 7));

  GpioSm(U5 bitNo, PinId msPinId, PinSm* pinSm);
  NUBO_CREATOR(GpioSm);

  U5 bitNo() const { return bitNo_; }
  PinId msPinId() const { return msPinId_; }

  /// The level last read or written, before any inversion by the pin.
  PinValue pinValue() const { return pinValue_; }
  void pinValueIs(PinValue value) { pinValue_ = value; }

  NUBO_HANDLED_ATTRIBUTE(State, state, handleState, State::Init);

  /// Only for a line of an output pin.
  void requestSetPinValue(PinValue value);

 private:
  const Hardware::Gpio::VarnPinInit& pinInit() const;
  const Nubo::String& name() const { return pinInit().name(); }
  const Nubo::String& pinName() const { return pinInit().pinName(); }
  /// How the line's traces begin.
  Nubo::String label() const;

  void handleState();
  void handleTimer();
  void fail();

  void send(const Nubo::Ptr<Microsemi::MRPC::Request>& request, State waitState);
  void requestDirectionConfig();
  void requestPolarityConfig();
  void requestGetPinValue();

  void handleCompletion();
  void handleDirectionConfigCompletion();
  void handlePolarityConfigCompletion();
  void handleGetPinValueCompletion();
  void handleSetPinValueCompletion();
  void finishWith(PinValue value);

  U5 bitNo_;
  PinId msPinId_;
  PinSm* pinSm_;
  PinValue pinValue_;
  Oxel::Timer timer_{this, &GpioSm::handleTimer};
  Microsemi::MRPC::Requester requester_{this, &GpioSm::handleCompletion};
};

}  // namespace Tarnwell::GPIO
