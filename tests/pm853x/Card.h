// A whole agent with one switch, whose firmware keeps a record of the commands it is sent.
#pragma once

#include "chip/mrpc/Driver.h"
#include "pm853x/BridgeDriver.h"
#include "pm853x/PortBindSm.h"
#include "pm853x/SwitchDriver.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Testing {

using Bytes = std::vector<U8>;

/// The bridge "dsp0" is logical port 1 of the local partition, 1, and has physical port 8.
struct Card : Sandbox {
  explicit Card(Role role = Role::ActiveSlice, U8 downstreamPorts = 1)
      : rig(role), sw(rig.addSwitch(downstreamPorts)) {
    mailbox.recordingIs(true);
  }

  /// Launches the agent, and forgets the commands by which it brought the ports up.
  void bringUp() {
    rig.launch();
    loop.runFor(1.5);
    mailbox.recordingIs(true);
  }

  void disabledIs(bool disabled) const { sw.portConfig("dsp0")->disableDownstreamPortIs(disabled); }

  Nubo::Ptr<Tarnwell::PM853x::SwitchDriver> driver() const {
    return Nubo::as<Tarnwell::PM853x::SwitchDriver>(sw.sm()->switchDriver());
  }
  Nubo::Ptr<Tarnwell::PM853x::PortBindSm> machine(const Nubo::String& bridge = "dsp0") const {
    return Nubo::as<Tarnwell::PM853x::BridgeDriver>(sw.sm()->bridgeSm(bridge)->bridgeDriver())
        ->portBindSm();
  }

  /// The inputs of the commands with this code.
  std::vector<Bytes> sent(U16 code) const {
    std::vector<Bytes> inputs;
    for (const auto& command : mailbox.commands()) {
      if (command.code == code) inputs.push_back(command.input);
    }
    return inputs;
  }

  AgentRig rig;
  RigSwitch& sw;
  Sim::Switch& chip = sw.chip();
  Sim::Mailbox& mailbox = chip.mailbox();
  Sim::Port& port = sw.port("dsp0");
  const U32 header = chip.bridgeHeader({1, 1});
  const U32 linkControl = header + Sim::Gas::Header::linkControl;
};

class CardTest : public testing::Test, public Card {};

}  // namespace Testing
