// The GPIO of one switch, owned by its driver. For each pin that the switch's configuration names
// it publishes a status entity and keeps a PinSm, which an output machine drives or the poller
// samples. The status entities outlast it, and its successor takes them over by name.
#pragma once

#include "chip/mrpc/Driver.h"
#include "platform/runtime/Child.h"
#include "platform/state/Dir.h"
#include "platform/state/Microsemi.h"
#include "platform/state/PcieSwitch.h"
#include "pm853x/gpio/OutputPinSm.h"
#include "pm853x/gpio/PollSm.h"

namespace Tarnwell::GPIO {

class GpioDirSm : public Nubo::Node {
 public:
  using SwitchConfig = Hardware::PcieSwitch::PcieSwitchConfig;
  using GpioConfig = Hardware::Microsemi::GpioConfig;

  /// The three in the middle may be absent. Without `gpioConfigDir` no output is driven, and
  /// without `gpioStatusDir` no pin is served at all.
  GpioDirSm(Nubo::Ptr<const SwitchConfig> hwSwConfig, Nubo::Ptr<const Oxel::Dir> gpioConfigDir,
            Nubo::Ptr<Oxel::Dir> gpioStatusDir, Nubo::Ptr<const GpioConfig> msGpioConfig,
            Nubo::Ptr<Microsemi::MRPC::Driver> mrpcDriver);
  NUBO_CREATOR(GpioDirSm);

  const Nubo::Ptr<const Oxel::Dir>& gpioConfigDir() const { return gpioConfigDir_; }
  const Nubo::Ptr<Oxel::Dir>& gpioStatusDir() const { return gpioStatusDir_; }
  const Nubo::Ptr<const GpioConfig>& msGpioConfig() const { return msGpioConfig_; }
  const Nubo::Ptr<Microsemi::MRPC::Driver>& mrpcDriver() const { return mrpcDriver_; }
  const Nubo::String& name() const { return hwSwConfig_->name(); }

  Nubo::Ptr<PinSm> pinSm(const Nubo::String& pin) const { return pinSm_.find(pin); }
  Nubo::Ptr<OutputPinSm> outputPin(const Nubo::String& pin) const { return outputPin_.find(pin); }
  /// Null while there is no input pin.
  Nubo::Ptr<PollSm> pollSm() const { return pollSm_.get(); }

 private:
  void handlePinInit();
  void handlePinInit(const Nubo::String& pin);
  void handlePinConfig(const Nubo::String& pin);

  void addPin(const Nubo::Ptr<const VarnPinInit>& pinInit);
  void removePin(const Nubo::String& pin);
  void removeMachines(const Nubo::String& pin);

  Nubo::Ptr<const SwitchConfig> hwSwConfig_;
  Nubo::Ptr<const Oxel::Dir> gpioConfigDir_;
  Nubo::Ptr<Oxel::Dir> gpioStatusDir_;
  Nubo::Ptr<const GpioConfig> msGpioConfig_;
  Nubo::Ptr<Microsemi::MRPC::Driver> mrpcDriver_;

  Nubo::Children<Nubo::String, PinSm> pinSm_{this};
  Nubo::Child<PollSm> pollSm_{this};
  Nubo::Children<Nubo::String, OutputPinSm> outputPin_{this};

  Nubo::Subscription pinInitChanged_;
  Nubo::Subscription pinConfigChanged_;
};

}  // namespace Tarnwell::GPIO
