// The switches of a run, and what their ports and pins are meant to be. That is kept here, apart
// from the state database, whose entities come and go.
#pragma once

#include "Dice.h"
#include "support/AgentRig.h"

namespace Faults {

struct Port {
  Nubo::String bridge;
  Sim::Port& hardware;
  /// The one that it has while it is enabled.
  Sim::Binding binding;
  bool disabled = false;
};

struct Pin {
  Nubo::Ptr<Hardware::Gpio::VarnPinInit> init;
  /// The switch's pin for each bit.
  std::vector<U16> lines;
  /// Configured for an output, applied from outside for an input. It may have bits to spare.
  U32 value = 0;

  const Nubo::String& name() const { return init->name(); }
  bool isOutput() const;
  U32 mask() const { return (1U << lines.size()) - 1; }
  /// Turns a value into the levels of the lines, and those back into the value.
  U32 polarized(U32 bits) const;
};

/// A card with one switch.
struct Card {
  /// Configures a new switch as the dice say.
  Card(Testing::AgentRig& agentRig, Dice& dice);

  void portDisabledIs(Port& port, bool disabled);
  void pinValueIs(Pin& pin, U32 value);

  Testing::AgentRig& rig;
  Testing::RigSwitch& sw;
  Sim::Switch& chip;
  std::vector<Port> ports;
  std::vector<Pin> pins;
  std::vector<Nubo::String> devices;
};

}  // namespace Faults
