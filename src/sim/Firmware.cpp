/*
 * Carries out one firmware command of the simulated switch. The command code picks a handler,
 * which reads its arguments from fixed places in the input, appends its reply at a shared write
 * position, and returns the result code. Binding and unbinding merely check the request and start
 * a move on the port, which completes it later, so success there means accepted, not done.
 */
#include "sim/Firmware.h"

#include <algorithm>

#include "sim/Switch.h"
#include "sim/Trace.h"

namespace Sim {
namespace {

// Values repeat across commands: 2 is logicalPortAlreadyBound from bind but invalidPin from gpio,
// so a result has meaning only together with its command code.
enum Result : U32 {
  success = 0,

  portAlreadyBound = 1,
  logicalPortAlreadyBound = 2,
  noSuchPartition = 3,
  noSuchPort = 4,
  portDisabled = 5,
  noSuchLogicalPort = 6,
  moveInProgress = 7,
  targetIsUpstream = 8,
  invalidPortSubCommand = 9,
  linkActive = 10,
  logicalPortNotBound = 11,
  invalidUnbindOption = 12,

  invalidPin = 2,
  invalidGpioSubCommand = 0xFFF,
  monitoredPortInactive = 0x110001,
  unknownCommand = 0x64003,
};

constexpr Binding unbound{0xFF, 0xFF};

}  // namespace

U32 Firmware::execute(U16 code) {
  switch (code) {
    case Mrpc::gpio: return gpio();
    case Mrpc::portPartition: return portPartition();
    case Mrpc::trainingMonitor: return trainingMonitor();
    case Mrpc::linkStatus: return linkStatus();
    case Mrpc::eventsQuery: return eventsQuery();
    // Four bytes go out, so the inverted upper half of the 64-bit value is dropped: 1 comes back
    // as 0xFFFFFFFE.
    case Mrpc::echo: put(4, ~getBytes(input_, 0, 4)); return success;
    default: return unknownCommand;
  }
}

void Firmware::put(unsigned width, U64 value) {
  putBytes(output_, length_, width, value);
  length_ += width;
}

void Firmware::putEach(std::initializer_list<U64> bytes) {
  for (const U64 byte : bytes) put(1, byte);
}

U32 Firmware::portPartition() {
  switch (input_[0]) {
    case 0: return bind({input_[1], input_[2]}, input_[3]);
    case 1: return unbind({input_[1], input_[2]}, input_[3]);
    case 2: return portInfo(input_[1]);
    default: return invalidPortSubCommand;
  }
}

// Logical port 0 is the upstream one and cannot be bound or unbound here; 1 to downstreamBridges
// pass.
U32 Firmware::checkBinding(Binding binding) const {
  if (binding.partition != chip_.partition() && binding.partition != chip_.peerPartition()) {
    return noSuchPartition;
  }
  if (binding.logicalPort == 0) return targetIsUpstream;
  return binding.logicalPort > Switch::downstreamBridges ? noSuchLogicalPort : success;
}

// During a bind the port has no binding_ yet and is found by target_; during an unbind it is found
// by its old binding_. A target_ lingers after the move, hence the test of moving_.
Port* Firmware::holderOf(Binding binding) const {
  for (Port& port : chip_.ports()) {
    if (port.binding_ == binding || (port.moving_ && port.target_ == binding)) return &port;
  }
  return nullptr;
}

U32 Firmware::bind(Binding target, U8 portId) {
  if (const U32 refusal = checkBinding(target)) return refusal;
  if (portId >= Switch::portCount) return noSuchPort;
  Port& port = chip_.port(portId);
  const Port* holder = holderOf(target);
  if (port.disabled) return portDisabled;
  // Comes before the test of binding_, because a port on its way out still has its binding and has
  // to report the move.
  if (port.moving_ || (holder && holder->moving_)) return moveInProgress;
  if (port.binding_) return portAlreadyBound;
  if (holder) return logicalPortAlreadyBound;
  port.startMove(target);
  return success;
}

U32 Firmware::unbind(Binding source, U8 option) {
  constexpr U8 onlyIfDown = 0;
  constexpr U8 lastOption = 3;
  if (const U32 refusal = checkBinding(source)) return refusal;
  if (option > lastOption) return invalidUnbindOption;
  Port* port = holderOf(source);
  if (!port) return logicalPortNotBound;
  if (port->moving_) return moveInProgress;
  // Only option 0 protects an active link; 1 to 3 all go ahead.
  if (option == onlyIfDown && port->linkUp_) return linkActive;
  port->startMove(std::nullopt);
  return success;
}

U32 Firmware::portInfo(U8 portId) {
  if (portId >= Switch::portCount) return noSuchPort;
  const Port& port = chip_.port(portId);
  const Binding binding = port.binding_.value_or(unbound);
  // A bound port that is leaving shows 0x12; one on its way to a binding shows 0x02, with 0xFF for
  // partition and logical port.
  const U32 state = (port.binding_ ? 0x10 : 0) | (port.moving_ ? 0x02 : 0);
  put(4, 1);
  putEach({portId, binding.partition, binding.logicalPort, state});
  return success;
}

U32 Firmware::linkStatus() {
  const U64 asked = getBytes(input_, 0, 8);
  for (const Port& port : chip_.ports()) {
    const U64 id = port.id();
    if ((asked >> id & 1) == 0) continue;
    const Binding binding = port.binding_.value_or(unbound);
    const bool up = port.linkUp_;
    // The last byte splits the port number into groups of eight: port 13 gives 0x15.
    putEach({id, binding.partition, binding.logicalPort, id / 8 << 4 | id % 8});
    putEach({4, up ? 4U : 0U, binding.logicalPort == 0, up ? 0x83U : 0U});  // Lanes and rate.
    putEach({up ? 3U : 0U, 1, 0, 0});                                       // L0 or Detect.
  }
  return success;
}

U32 Firmware::trainingMonitor() {
  enum : U8 { basicConfig = 1, reset = 2, modeConfig = 4, status = 5, logDump = 7 };
  if (input_[1] >= Switch::portCount) return monitoredPortInactive;
  Port& port = chip_.port(input_[1]);
  const auto& log = port.trainingLog_;
  switch (input_[0]) {
    case basicConfig:
    case modeConfig: return success;
    case reset: port.clearTrainingLog(); return success;
    case status: putEach({port.rolledOver_, log.size()}); return success;
    case logDump:
      // Starts at entry input_[2] and gives input_[3] of them, with zeros past the end: 4 entries
      // asked from index 2 of a log of 4 yield two entries and two zeros.
      for (std::size_t i = input_[2]; i < std::size_t{input_[2]} + input_[3]; ++i) {
        put(4, i < log.size() ? log[i] : 0);
      }
      return success;
    default: return unknownCommand;
  }
}

U32 Firmware::eventsQuery() {
  // Gathered in a pass of its own because the masks and counts precede the port records. The map
  // puts the masks in ascending order of partition, like the bits in `partitions`; an unbound port
  // counts in portCount alone.
  std::map<U8, U64> logicalPorts;  // Those with events, by partition.
  U64 partitions = 0;
  U32 portCount = 0;
  for (const Port& port : chip_.ports()) {
    if (port.events == 0) continue;
    ++portCount;
    if (!port.binding_) continue;
    partitions |= U64{1} << port.binding_->partition;
    logicalPorts[port.binding_->partition] |= U64{1} << port.binding_->logicalPort;
  }

  put(4, 0);
  put(8, partitions);
  put(4, logicalPorts.size());
  for (const auto& partition : logicalPorts) {
    put(4, 0);
    put(8, partition.second);
  }
  put(4, portCount);
  for (const Port& port : chip_.ports()) {
    if (port.events == 0) continue;
    const Binding binding = port.binding_.value_or(unbound);
    const U32 instance = port.binding_ ? chip_.bridgeInstance(binding) : 0xFF;
    putEach({instance, binding.logicalPort, binding.partition, port.id()});
    put(4, port.events);
  }
  return success;
}

U32 Firmware::gpio() {
  enum : U8 { getDirection = 0, getPolarity = 1, getValue = 2, setValue = 3, getAll = 7 };
  const U8 subCommand = input_[0];
  if (subCommand == getAll) return allPinStatus();
  if (subCommand > setValue) return invalidGpioSubCommand;
  const auto id = static_cast<U16>(getBytes(input_, 2, 2));
  if (id >= chip_.pinCount) return invalidPin;

  Pin& pin = chip_.pin(id);
  if (subCommand == setValue) {
    if (pin.direction == Pin::Direction::Input || input_[4] > 1) return invalidPin;
    const bool value = input_[4] != 0;
    if (std::exchange(pin.value, value) != value) {
      TRACE(1, "{}: pin {}{} driven {}", chip_.name(), id,
            pin.label.empty() ? "" : " (" + pin.label + ")", value ? "high" : "low");
    }
  }
  put(2, subCommand);
  put(2, id);
  put(1, subCommand == getDirection  ? static_cast<U8>(pin.direction)
         : subCommand == getPolarity ? pin.inverted
                                     : pin.value);
  return success;
}

U32 Firmware::allPinStatus() {
  put(2, input_[0]);
  put(2, chip_.pinCount);
  // The bitmap takes the rest of the output without moving length_. It is zeroed first because the
  // buffer may hold an earlier answer and only high pins are written below; pin 10 sets bit 2 of
  // byte 1.
  const auto bitmap = output_.subspan(length_);
  std::ranges::fill(bitmap, 0);
  for (const auto& [id, pin] : chip_.pins_) {
    if (pin.value && id < chip_.pinCount && id / 8U < bitmap.size()) {
      bitmap[id / 8] |= static_cast<U8>(1U << id % 8);
    }
  }
  return success;
}

}  // namespace Sim
