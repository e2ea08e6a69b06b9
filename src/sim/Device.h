// A device behind a port of a simulated switch, which owns it. It runs DMA until it is stopped.
#pragma once

#include <optional>
#include <set>

#include "platform/fru/PciAddress.h"
#include "sim/DeviceRegs.h"

namespace Sim {

struct Device {
  Nubo::String name{};
  U8 port = 0;
  /// The BAR that holds the registers, and where the peer has put it.
  U8 barIndex = 0;
  U64 peerBase = 0;
  /// Its function, while its port is in the local partition.
  std::optional<Inventory::PciAddress> localAddress{};

  bool dmaRunning = true;
  bool quiesced = false;
  /// Its port was taken from the peer's partition while it ran DMA.
  bool movedDuringDma = false;

  /// The offsets of the registers that ignore writes.
  std::set<U32> deafRegisters{};

  U64 load(U32 offset, unsigned width) const;
  void store(U32 offset, unsigned width, U64 value);
};

}  // namespace Sim
