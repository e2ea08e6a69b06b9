#include "FullSwitch.h"

#include "Bench.h"

namespace Bench {
namespace {

constexpr U32 firstPattern = 0x5555'5555;
constexpr U32 linkStateChange = 1U << 12;

Nubo::String bridgeName(U8 port) { return fmt::format("dsp{}", port); }

}  // namespace

FullSwitch::FullSwitch(Testing::AgentRig& rig) : rig_(rig), switch_(rig.addSwitch(ports)) {
  for (U8 number = 0; number < ports; ++number) {
    switch_.addDevice(fmt::format("device{}", number), bridgeName(number));
  }
  for (U8 line = 0; line < inputs; ++line) switch_.addInputPin(pinName(line), line);
  for (U8 line = inputs; line < inputs + outputs; ++line) switch_.addOutputPin(pinName(line), line);
  pinsIs(firstPattern);
}

Sim::Port& FullSwitch::port(U8 number) const { return switch_.port(bridgeName(number)); }

void FullSwitch::pinsIs(U32 pattern) {
  pattern_ = pattern;
  for (U8 line = 0; line < inputs; ++line) chip().pin(line).value = bitFor(line);
  for (U8 line = inputs; line < inputs + outputs; ++line) {
    rig_.pinConfig(pinName(line))->valueIs(bitFor(line));
  }
}

void FullSwitch::disturbPorts() {
  for (U8 number = 0; number < ports; ++number) {
    port(number).events = linkStateChange;
    port(number).recordTraining(0);
  }
}

void FullSwitch::requirePortsWithPeer() const {
  for (U8 number = 0; number < ports; ++number) {
    require(port(number).isBoundTo(chip().peerPartition()), "every port is the peer's");
  }
}

void FullSwitch::requirePortsUp() const {
  for (U8 number = 0; number < ports; ++number) {
    require(port(number).isBoundTo(chip().partition()) && port(number).linkUp(),
            "every port is bound and has its link");
  }
  require(chip().devices().size() == ports, "every port has a device");
  for (const auto& [name, device] : chip().devices()) {
    require(rig_.pciStatusDir->pciDeviceStatusHas(name), "every device is enumerated");
    require(device.dmaRunning && !device.quiesced && !device.movedDuringDma,
            "every device is at work, and none was moved while it ran DMA");
  }
}

void FullSwitch::requirePinsFollowed() const {
  for (U8 line = 0; line < inputs + outputs; ++line) {
    const auto status = rig_.pinStatus(pinName(line));
    require(status && status->value() == bitFor(line) && chip().pin(line).value == bitFor(line),
            "every pin has its value, in the switch and in its status");
  }
}

void FullSwitch::requirePortsMonitored() const {
  for (U8 number = 0; number < ports; ++number) {
    require(port(number).events == 0 && port(number).trainingLog().empty(),
            "the events and the training log of every port are collected");
  }
}

}  // namespace Bench
