/*
 * Keeps one set of machines per configured pin in step with the configuration. A change of a pin,
 * or the replay of the pins present at construction, either builds the pin's status entity and
 * PinSm or takes them away. An output pin then gets an output machine if there is a configuration
 * entry of its name, and gains or loses it as that entry comes and goes. An input pin goes to the
 * poller, which is dropped when no input pin is left.
 */
#include "pm853x/gpio/GpioDirSm.h"

#include "pm853x/gpio/Trace.h"

namespace Tarnwell::GPIO {

using Direction = VarnPinInit::Direction;

GpioDirSm::GpioDirSm(Nubo::Ptr<const SwitchConfig> hwSwConfig,
                     Nubo::Ptr<const Oxel::Dir> gpioConfigDir, Nubo::Ptr<Oxel::Dir> gpioStatusDir,
                     Nubo::Ptr<const GpioConfig> msGpioConfig,
                     Nubo::Ptr<Microsemi::MRPC::Driver> mrpcDriver)
    : hwSwConfig_(std::move(hwSwConfig)),
      gpioConfigDir_(std::move(gpioConfigDir)),
      gpioStatusDir_(std::move(gpioStatusDir)),
      msGpioConfig_(std::move(msGpioConfig)),
      mrpcDriver_(std::move(mrpcDriver)) {
  pinInitChanged_ = hwSwConfig_->pinInitChanged().subscriberAdd(
      this, [this](const Nubo::String& pin) { handlePinInit(pin); });
  if (gpioConfigDir_) {
    pinConfigChanged_ =
        gpioConfigDir_->entryChanged().subscriberAdd(this, &GpioDirSm::handlePinConfig);
  }
  // Runs once both subscriptions stand, because adding a pin publishes a status, and whoever hears
  // of it may change the configuration again.
  handlePinInit();
}

void GpioDirSm::handlePinInit() {
  TRACE(7, "{}", name());
  const auto pinInits = hwSwConfig_->pinInit();  // A copy: whoever hears of a status may change it.
  for (const auto& entry : pinInits) handlePinInit(entry.first);
}

void GpioDirSm::handlePinInit(const Nubo::String& pin) {
  const auto pinInit = hwSwConfig_->pinInit(pin);
  TRACE(2, "{} {} pinInit {}", name(), pin, bool(pinInit));
  if (pinInit &&
      (pinInit->direction() == Direction::input || pinInit->direction() == Direction::output)) {
    addPin(pinInit);
  } else {
    removePin(pin);
  }
}

void GpioDirSm::handlePinConfig(const Nubo::String& pin) {
  const auto machine = pinSm(pin);
  const auto pinConfig =
      gpioConfigDir_ ? gpioConfigDir_->entityPtr<const VarnPinConfig>(pin) : nullptr;
  TRACE(7, "{} {} pinSm {} pinConfig {}", name(), pin, bool(machine), bool(pinConfig));
  if (!machine || !machine->isOutput() || !pinConfig) {
    outputPin_.remove(pin);
    return;
  }
  const auto output = outputPin(pin);
  // Compares the objects, not the name: an entry deleted and made again is a new one, and the old
  // machine would still be subscribed to its predecessor.
  if (output && output->pinSm() == machine && output->pinConfig() == pinConfig) return;
  outputPin_.remove(pin);
  outputPin_.insert(pin, OutputPinSm::OutputPinSmIs(machine, pinConfig));
}

void GpioDirSm::addPin(const Nubo::Ptr<const VarnPinInit>& pinInit) {
  const auto& pin = pinInit->name();
  const auto pinStatus =
      gpioStatusDir_ ? gpioStatusDir_->createEntity<VarnPinStatus>(pin) : nullptr;
  // Whoever heard of the new status may have withdrawn the pin, or the whole switch.
  if (!hasNotificationActive() || hwSwConfig_->pinInit(pin) != pinInit) return;

  const auto old = pinSm(pin);
  // A repeated notification ends here; a rebuild would send the line checks to the switch all over
  // again.
  if (old && old->pinInit() == pinInit && old->pinStatus() == pinStatus) return;
  removeMachines(pin);
  if (!pinStatus) {
    TRACE(0, "{} {} refused: its status cannot be published", pin, pinInit->pinName());
    return;
  }

  const auto machine = PinSm::PinSmIs(pinInit, pinStatus, this);
  // Must come before handlePinConfig, which looks the machine up by name.
  pinSm_.insert(pin, machine);
  if (machine->isOutput()) return handlePinConfig(pin);
  if (!pollSm_) pollSm_ = PollSm::PollSmIs(this);
  pollSm_->inputPinIs(machine);
}

void GpioDirSm::removePin(const Nubo::String& pin) {
  removeMachines(pin);
  // An entry of another type is somebody else's.
  if (gpioStatusDir_ && gpioStatusDir_->entityPtr<VarnPinStatus>(pin)) {
    gpioStatusDir_->deleteEntity(pin);
  }
}

// The poller and the output machine let go of the PinSm before it is removed. The status entity is
// left alone, since addPin also comes through here; removePin deletes it.
void GpioDirSm::removeMachines(const Nubo::String& pin) {
  if (pollSm_) {
    pollSm_->inputPinDel(pin);
    if (!pollSm_->hasInputPins()) pollSm_.reset();
  }
  outputPin_.remove(pin);
  pinSm_.remove(pin);
}

}  // namespace Tarnwell::GPIO
