/*
 * Draws a switch with its ports, devices and pins from the dice, and keeps beside it the state
 * that the agent should bring about. Card's constructor has configureSwitch() fill the rig, then
 * reads that configuration back into its own lists. Later changes go through portDisabledIs() and
 * pinValueIs(), which update record and rig together. A changed order of draws gives every seed
 * another topology.
 */
#include "Topology.h"

namespace Faults {
namespace {

using Hardware::Gpio::VarnPinInit;

constexpr U8 linesPerPin = 4;  // At most.
constexpr U8 maxPins = 4;
constexpr U16 mappedPinBase = 300;

void addDevices(Testing::RigSwitch& sw, U32 ports, Dice& dice) {
  for (U32 port = 0; port < ports; ++port) {
    // Some ports have no device and some have two, and now and then a switch has none at all.
    for (U32 left = dice.oneOf({0U, 1U, 1U, 1U, 2U}); left != 0; --left) {
      sw.addDevice(fmt::format("dev{}.{}", port, left), fmt::format("dsp{}", port),
                   static_cast<Inventory::NonTransparentDeviceType>(dice.below(4)));
    }
  }
}

void addPins(Testing::RigSwitch& sw, Dice& dice) {
  if (dice.oneIn(3)) {
    sw.msConfig->gpioConfigIs(Nubo::make<Hardware::Microsemi::GpioConfig>(sw.name));
    for (U8 id = 0; id < maxPins * linesPerPin; ++id) {
      sw.msConfig->gpioConfig()->pinMapIs(id, mappedPinBase - id);
    }
  }
  for (U32 pin = dice.between(1, maxPins); pin-- != 0;) {
    const auto name = fmt::format("{}.pin{}", sw.name, pin);
    // Steps of four keep pins apart: pin 3 starts at 12 and ends at 15 at most.
    const auto first = static_cast<U8>(pin * linesPerPin);
    const auto lines = static_cast<U8>(dice.between(1, linesPerPin));
    const auto init =
        dice.oneIn(3) ? sw.addInputPin(name, first, lines) : sw.addOutputPin(name, first, lines);
    if (dice.oneIn(3)) init->activeTypeIs(VarnPinInit::ActiveType::activeLow);
  }
}

Testing::RigSwitch& configureSwitch(Testing::AgentRig& rig, Dice& dice) {
  const U32 ports = dice.oneIn(20) ? dice.between(8, 16) : dice.between(1, 4);
  auto& sw = rig.addSwitch(static_cast<U8>(ports));
  sw.config->powerCycleOnCreditTimeoutIs(dice.oneIn(2));
  addDevices(sw, ports, dice);
  addPins(sw, dice);
  return sw;
}

}  // namespace

bool Pin::isOutput() const { return init->direction() == VarnPinInit::Direction::output; }

U32 Pin::polarized(U32 bits) const {
  // Its own inverse within the mask, so it serves for levels and values alike: on an active-low
  // pin of three lines, 5 becomes 2 and 2 becomes 5. The mask comes last, as ~ also sets the bits
  // above the pin.
  return (init->activeType() == VarnPinInit::ActiveType::activeLow ? ~bits : bits) & mask();
}

Card::Card(Testing::AgentRig& agentRig, Dice& dice)
    : rig(agentRig), sw(configureSwitch(rig, dice)), chip(sw.chip()) {
  chip.mailbox().recordingIs(true);
  for (const auto& [name, bridge] : sw.config->bridge()) {
    if (name == sw.config->upstreamBridgeName()) continue;
    const auto logicalPort = static_cast<U8>(bridge->ham()->address().device + 1);
    ports.push_back({name, sw.port(name), {chip.partition(), logicalPort}});
    portDisabledIs(ports.back(), dice.oneIn(10));
  }
  for (const auto& [name, init] : sw.config->pinInit()) {
    pins.push_back({init, {}});
    for (U8 id = init->pinId(); id < init->pinId() + init->bitCount(); ++id) {
      pins.back().lines.push_back(sw.msConfig->gpioConfig() ? mappedPinBase - id : id);
    }
    // The lines must be listed by now, since for an input this sets their levels.
    pinValueIs(pins.back(), dice.below(16));
  }
  for (const auto& entry : sw.config->nonTransparentDevice()) devices.push_back(entry.first);
}

void Card::portDisabledIs(Port& port, bool disabled) {
  port.disabled = disabled;
  if (const auto config = sw.portConfig(port.bridge)) config->disableDownstreamPortIs(disabled);
}

void Card::pinValueIs(Pin& pin, U32 value) {
  pin.value = value;
  // An output is only asked for through its configuration; driving the lines is left to the agent.
  if (pin.isOutput()) {
    if (const auto config = rig.pinConfig(pin.name())) config->valueIs(value);
    return;
  }
  for (std::size_t bit = 0; bit < pin.lines.size(); ++bit) {
    chip.pin(pin.lines[bit]).value = (pin.polarized(value) >> bit & 1) != 0;
  }
}

}  // namespace Faults
