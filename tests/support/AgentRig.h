// A whole agent in a simulated chassis: the framework, a state database with every path that the
// agent's role needs, and switches to taste. It does without GoogleTest, for the benchmark's sake.
//
//   AgentRig rig(Role::ActiveSlice);
//   auto& sw = rig.addSwitch(4);
//   rig.launch();
//   sw.portConfig("dsp3")->disableDownstreamPortIs(true);
//   loop.runFor(1.0);
//   EXPECT_FALSE(sw.port("dsp3").isBound());
#pragma once

#include <deque>

#include "agent/Agent.h"
#include "agent/SwitchSm.h"
#include "platform/state/Stage.h"
#include "sim/Chassis.h"

namespace Testing {

class AgentRig;

/// The slice agents run under the stateful-switchover protocol.
enum class Role { Cell, ActiveSlice, StandbySlice };

/// Switch number n is "sw<n>", in the slot "Card<n>" and the PCI domain n. Its bridges are
///
///   "usp"     at n:03:1f.0   on physical port 0
///   "dsp<d>"  at n:04:<d>.0  on physical port 8 + d, in the slot "Slot<d>", for d from 0
///
/// and each downstream bridge has a dynamic configuration that leaves it enabled.
class RigSwitch {
 public:
  RigSwitch(AgentRig& rig, U16 number, U8 downstreamPorts);

  const Nubo::String name;
  const Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchConfig> config;
  const Nubo::Ptr<Hardware::Microsemi::SwitchConfig> msConfig;
  const Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchDynamicConfig> dynamicConfig;

  Nubo::Ptr<Hardware::Gpio::VarnPinInit> addInputPin(const Nubo::String& pin, U8 pinId,
                                                     U8 bitCount = 1);
  /// Its configuration is ready, and has no value yet.
  Nubo::Ptr<Hardware::Gpio::VarnPinInit> addOutputPin(const Nubo::String& pin, U8 pinId,
                                                      U8 bitCount = 1);
  /// A non-transparent device below `bridge`, with its registers in BAR 0.
  Nubo::Ptr<Hardware::PcieSwitch::NonTransparentDevice> addDevice(
      const Nubo::String& device, const Nubo::String& bridge,
      Inventory::NonTransparentDeviceType type = Inventory::NonTransparentDeviceType::generic);

  /// The name of a bridge or a device in the PCI device configuration and status.
  Nubo::String pciName(const Nubo::String& function) const { return name + "." + function; }

  // Each of these is null when there is none.
  Nubo::Ptr<Hardware::PcieSwitch::BridgeDynamicConfig> portConfig(const Nubo::String& bridge) const;
  Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchStatus> status() const;
  Nubo::Ptr<Hardware::Microsemi::SwitchStatus> msStatus() const;
  Nubo::Ptr<Tarnwell::SwitchSm> sm() const;

  Sim::Switch& chip() const;
  Sim::Port& port(const Nubo::String& bridge) const;
  Sim::Device& device(const Nubo::String& device) const { return chip().device(pciName(device)); }

 private:
  void addBridge(const Nubo::String& bridge, const Nubo::String& slot,
                 Inventory::PciAddress address, U8 physicalPort);
  void hangBelow(const Nubo::String& bridge, const Nubo::String& function);
  Nubo::Ptr<Hardware::Gpio::VarnPinInit> addPin(const Nubo::String& pin, U8 pinId, U8 bitCount,
                                                Hardware::Gpio::VarnPinInit::Direction direction);

  AgentRig& rig_;
};

class AgentRig {
 public:
  static constexpr auto agentName = "Tarnwell";
  static constexpr auto sliceId = "1";

  /// For the supervisor of Cell::cellId().
  explicit AgentRig(Role agentRole = Role::Cell);
  ~AgentRig() { framework.stop(); }

  /// The switch is configured at once, and ready.
  RigSwitch& addSwitch(U8 downstreamPorts = 4);

  /// Starts a new agent, and runs the loop until all that takes no time is done.
  void launch();
  /// The same without running the loop: the agent's mounts are not complete yet.
  void beginLaunch();
  Nubo::Ptr<Tarnwell::Agent> agent() const { return Nubo::as<Tarnwell::Agent>(framework.agent()); }

  Nubo::Ptr<Hardware::Gpio::VarnPinConfig> pinConfig(const Nubo::String& pin) const;
  Nubo::Ptr<Hardware::Gpio::VarnPinStatus> pinStatus(const Nubo::String& pin) const;

  const Role role;
  AgentBase::Framework framework;
  const Nubo::Ptr<Ulvra::EntityManager> database = framework.entityManager();
  const Nubo::Ptr<Redundancy::RedundancyStatus> redundancy = framework.redundancyStatus();

  Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchConfigDir> configDir;
  Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchDynamicConfigDir> dynamicConfigDir;
  Nubo::Ptr<Oxel::Dir> statusDir;
  Nubo::Ptr<Hardware::Microsemi::SwitchConfigDir> msConfigDir;
  Nubo::Ptr<Hardware::Microsemi::SwitchStatusDir> msStatusDir;
  Nubo::Ptr<Hardware::PciDeviceConfigDir> pciConfigDir;
  Nubo::Ptr<Hardware::PciDeviceStatusDir> pciStatusDir;
  Nubo::Ptr<Oxel::Dir> gpioConfigDir;
  Nubo::Ptr<Oxel::Dir> gpioStatusDir;
  Nubo::Ptr<Power::SoftwareFuse> powerFuse;
  Nubo::Ptr<::Agent::Status> agentStatus;

  // Null for a cell agent.
  Nubo::Ptr<Hardware::PciDeviceStatusDir> peerPciStatusDir;
  Nubo::Ptr<Hardware::Card::Status> cardStatus;
  Nubo::Ptr<Stage::AgentStatus> stageStatus;
  Nubo::Ptr<Stage::ProgressDir> stageProgress;
  Nubo::Ptr<Oxel::Dir> ssoSliceStatusDir;
  Nubo::Ptr<Oxel::Dir> anchorDir;

  Sim::Chassis chassis{framework};

 private:
  template <class T>
  void create(Nubo::Ptr<T>& entity, const Nubo::String& path) {
    entity = database->createEntity<T>(path);
  }
  void createSlicePaths(const Nubo::String& ulvraName);

  std::deque<RigSwitch> switches_;
};

}  // namespace Testing
