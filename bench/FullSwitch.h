// The switch of every measurement: 32 downstream ports with a device behind each, and 64 GPIO
// lines. Each line is a pin of its own, half of them inputs and half outputs.
#pragma once

#include "support/AgentRig.h"

namespace Bench {

class FullSwitch {
 public:
  static constexpr U8 ports = 32;
  static constexpr U8 inputs = 32;
  static constexpr U8 outputs = 32;

  /// Adds the switch to the rig's configuration, and builds its simulated hardware.
  explicit FullSwitch(Testing::AgentRig& rig);

  Sim::Switch& chip() const { return switch_.chip(); }

  /// Drives the inputs, and configures the outputs, with the bits of `pattern`.
  void pinsIs(U32 pattern);
  /// Gives every port an event and an entry in its training log, for the monitors to collect.
  void disturbPorts();

  void requirePortsWithPeer() const;
  /// Every port is bound here and has its link, and every device is enumerated and at work.
  void requirePortsUp() const;
  /// The agent has read every input, and driven every output.
  void requirePinsFollowed() const;
  void requirePortsMonitored() const;

 private:
  Nubo::String pinName(U8 line) const { return fmt::format("{}.pin{}", switch_.name, line); }
  bool bitFor(U8 line) const { return (pattern_ >> line % inputs & 1) != 0; }
  Sim::Port& port(U8 number) const;

  Testing::AgentRig& rig_;
  Testing::RigSwitch& switch_;
  U32 pattern_ = 0;
};

}  // namespace Bench
