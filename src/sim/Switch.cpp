/*
 * Lays out and serves the registers of the simulated switch. reset() clears the stored state and
 * then writes both partitions' tables and headers through poke(), so the layout has to follow the
 * clearing. The host's writes enter through store(), which applies the planned faults first and
 * then picks the mailbox, a header, the event control or plain memory. get() and put() reach the
 * same bytes without such effects. All three let the agenda catch up before they touch a register.
 */
#include "sim/Switch.h"

#include "sim/Trace.h"

namespace Sim {
namespace {

namespace Header = Gas::Header;

// The 2 are the endpoint and the upstream bridge. That makes 34: instances 1 to 34 are the local
// partition's, 35 to 68 the peer's.
constexpr U32 functionsPerPartition = 2 + Switch::downstreamBridges;

// The port types of the PCI Express capability.
constexpr U32 endpointPort = 0;
constexpr U32 upstreamPort = 5;
constexpr U32 downstreamPort = 6;

// Bits 63 and 62 of the event control register.
constexpr U64 clearRequested = U64{2} << 62;
constexpr U64 clearDone = U64{1} << 62;
constexpr U64 clearState = clearRequested | clearDone;

}  // namespace

Switch::Switch(Layout layout)
    : layout_(std::move(layout)),
      mailbox_(agenda_, [this](U16 code, std::span<const U8> input, std::span<U8> output) {
        return Firmware(*this, input, output).execute(code);
      }) {
  ports_.reserve(portCount);
  for (U8 id = 0; id < portCount; ++id) ports_.emplace_back(*this, id);
  reset();
}

// Windows and the provider set by plugIn() share this cell and may live longer; the null tells
// them that the switch is gone.
Switch::~Switch() { *self_ = nullptr; }

Inventory::PciAddress Switch::managementEndpoint() const {
  auto address = upstreamBridge();
  address.function = 1;
  return address;
}

U32 Switch::endpointInstance(U8 partition) const {
  return partition == layout_.partition ? 1 : 1 + functionsPerPartition;
}

U32 Switch::bridgeInstance(Binding binding) const {
  return endpointInstance(binding.partition) + 1 + binding.logicalPort;
}

Nubo::String Switch::partitionText(U8 partition) const {
  return fmt::format("partition {} ({})", partition,
                     partition == layout_.partition ? "this supervisor" : "the peer");
}

void Switch::reset() {
  agenda_.clear();
  memory_.clear();
  mailbox_.reset();
  for (Port& port : ports_) port.reset();
  // An input is driven from outside, so its level survives the reset.
  for (auto& [id, pin] : pins_) {
    if (pin.direction != Pin::Direction::Input) pin.value = false;
  }
  for (auto& [name, device] : devices_) device.dmaRunning = device.quiesced = false;

  poke<U8>(Gas::topConfig, 0x3F);                    // Six stacks,
  poke<U64>(Gas::topConfig + 0x01, 0xFFFFFFFFFFFF);  // of eight ports each.
  poke<U8>(Gas::topConfig + 0x07, 2);
  poke<U8>(Gas::localPartition, partition());
  poke<U8>(Gas::topConfig + 0x09, 1 + 2 * functionsPerPartition);
  poke<U64>(Gas::eventControl, clearDone);
  poke<U32>(Gas::configVersion, configVersion);
  poke<U32>(Gas::firmwareVersion, firmwareVersion);
  layOutPartition(partition());
  // Has to come before the table entry written below: with the default device number 0, that entry
  // replaces instance 37, of logical port 1, by 36, the peer's upstream bridge.
  layOutPartition(peerPartition());
  ntb_.powerOn();

  // The other supervisor looks for the peer's upstream bridge among the downstream ones.
  poke<U32>(Gas::downstreamInstance(peerPartition(), upstreamBridge().device % downstreamBridges),
            bridgeInstance({peerPartition(), 0}));
  agenda_.onChange();
}

void Switch::layOutPartition(U8 partition) {
  const U32 config = Gas::partitionConfig(partition);
  poke<U32>(config + 0x00, 1);  // Active,
  poke<U32>(config + 0x04, 1);  // and out of reset.
  poke<U32>(config + 0x08, 1 + downstreamBridges);
  poke<U32>(config + 0x0C, 2);  // The upstream port has a non-transparent endpoint.
  poke<U32>(config + 0x10, bridgeInstance({partition, 0}));
  poke<U32>(config + 0x14, endpointInstance(partition));
  layOutFunction(endpointHeader(partition), endpointPort);

  // As a host's enumeration leaves them.
  const U32 bus = upstreamBridge().bus;
  // Each number is cut to its byte so that a large one cannot spill into its neighbour. For bus 3
  // the upstream bridge gets 3, 4 and 36, which is 0x240403.
  const auto buses = [](U32 primary, U32 secondary, U32 subordinate) {
    return (subordinate & 0xFF) << 16 | (secondary & 0xFF) << 8 | (primary & 0xFF);
  };
  for (U8 logical = 0; logical <= downstreamBridges; ++logical) {
    const U32 header = bridgeHeader({partition, logical});
    layOutFunction(header, logical == 0 ? upstreamPort : downstreamPort);
    poke<U32>(header + Header::linkCapabilities, U32{logical} << 24 | 1 << 20 | 4 << 4 | 3);
    if (logical == 0) {
      poke<U32>(header + Header::busNumbers, buses(bus, bus + 1, bus + 1 + downstreamBridges));
      continue;
    }
    poke<U32>(header + Header::busNumbers, buses(bus + 1, bus + 1 + logical, bus + 1 + logical));
    poke<U32>(header + Header::acs, 0x0001000D);
    poke<U16>(header + Header::acs + 4, 0x5F);
    poke<U16>(header + Header::acsControl, 0x1D);  // Validation, both redirects, forwarding.
    poke<U32>(Gas::downstreamInstance(partition, logical - 1),
              bridgeInstance({partition, logical}));
  }
}

void Switch::layOutFunction(U32 header, U32 portType) {
  const bool bridge = portType != endpointPort;
  poke<U32>(header + Header::vendor, 0x853611F8);
  // An endpoint starts without bus mastering, and deviceBehindNtb() loses accesses until the
  // peer's has it.
  poke<U16>(header + Header::command, bridge ? 0x0143 | Header::busMaster : 0x0142);
  poke<U16>(header + 0x06, 0x0010);  // There is a list of capabilities,
  poke<U8>(header + 0x34, Header::express);
  poke<U32>(header + 0x08, bridge ? 0x06040000 : 0x06800000);
  // The top bit marks a device with several functions: the upstream bridge and the endpoint share
  // one, giving 0x81 and 0x80; a downstream bridge has 0x01.
  poke<U8>(header + Header::type, (bridge ? 0x01 : 0x00) | (portType == downstreamPort ? 0 : 0x80));
  poke<U32>(header + Header::express, portType << 20 | 2 << 16 | 0x10);
  poke<U16>(header + Header::linkControl, 0x0040);  // Common clock.
  poke<U32>(header + Header::aer,
            (portType == downstreamPort ? Header::acs << 20 : 0) | 0x00010001);
}

// A downstream bridge in use keeps its place in the table, even where the upstream bridge has the
// same device number: a switch that uses all 32 leaves that no other.
void Switch::handleBinding(Binding binding) {
  // Logical port 0 has no entry in this table; its index would be -1. For the others this puts
  // back an entry that reset() gave to the upstream bridge.
  if (binding.logicalPort == 0) return;
  poke<U32>(Gas::downstreamInstance(binding.partition, binding.logicalPort - 1),
            bridgeInstance(binding));
}

void Switch::handleLeavingPeer(const Port& port) {
  for (auto& [name, device] : devices_) {
    if (device.port != port.id() || !device.dmaRunning) continue;
    device.movedDuringDma = true;
    TRACE(1, "{}: its port is moved while it runs DMA", name);
  }
}

U64 Switch::get(U32 offset, unsigned width) {
  agenda_.catchUp();
  if (offset + width <= Mailbox::size) return getBytes(mailbox_.registers_, offset, width);
  return memory_.get(offset, width);
}

void Switch::put(U32 offset, unsigned width, U64 value) {
  agenda_.catchUp();
  if (offset + width <= Mailbox::size) return putBytes(mailbox_.registers_, offset, width, value);
  memory_.put(offset, width, value);
}

void Switch::store(U32 offset, unsigned width, U64 value) {
  agenda_.catchUp();
  // A count of 2 lets one write through and takes the switch away at the second. A count of 0 is
  // spent and must not be decremented, or it would wrap.
  if (const auto away = awayAtWrite.find(offset);
      away != awayAtWrite.end() && away->second != 0 && --away->second == 0) {
    absent = true;
    return;
  }
  if (deafRegisters.contains(offset)) return;
  if (const auto lost = lostWrites.find(offset); lost != lostWrites.end() && lost->second != 0) {
    --lost->second;
    return;
  }
  if (offset < Mailbox::size) return mailbox_.store(offset, width, value);
  if (offset >= Gas::header(0)) return storeInHeader(offset, width, value);
  if (offset == Gas::eventControl && width == 8) return storeEventControl(value);
  put(offset, width, value);
  ntb_.handleWrite(offset, value);
}

void Switch::storeInHeader(U32 offset, unsigned width, U64 value) {
  // Goes byte by byte because one write can cover registers with different rules: four bytes at
  // Link Control store the lower two and drop the upper two, which are Link Status.
  for (unsigned i = 0; i < width; ++i, ++offset, value >>= 8) {
    const U32 inHeader = offset % 0x1000;
    const U32 word = inHeader & ~3U;
    if (word == Header::uncorrectableStatus || word == Header::correctableStatus) {
      put(offset, 1, get(offset, 1) & ~value);  // A one clears.
    } else if ((inHeader & ~1U) != Header::linkStatus) {
      put(offset, 1, value);
    }
  }
  // Waits for the last byte, so that no port judges a half-written Link Control.
  for (Port& port : ports_) port.followLinkControl();
}

void Switch::storeEventControl(U64 value) {
  // Bit 63 set with bit 62 clear is a request; flipping both turns 10 into 01, which tells the
  // host that the clear is done. With clearsEvents off, the request is stored as it came.
  if ((value & clearState) == clearRequested && clearsEvents) {
    for (Port& port : ports_) port.events = 0;
    value ^= clearState;
  }
  poke<U64>(Gas::eventControl, value);
}

}  // namespace Sim
