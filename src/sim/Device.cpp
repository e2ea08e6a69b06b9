/*
 * Answers register reads and writes of a simulated device; both handle 4-byte accesses alone, so
 * another width reads 0 and writes nothing.
 */
#include "sim/Device.h"

#include <algorithm>
#include <utility>

#include "sim/Trace.h"

namespace Sim {

U64 Device::load(U32 offset, unsigned width) const {
  if (width != 4) return 0;
  switch (offset) {
    case DeviceRegs::id: return DeviceRegs::signature;
    case DeviceRegs::dmaControl: return dmaRunning ? 1 : 0;
    case DeviceRegs::quiesce: return quiesced ? 1 : 0;
    default: return std::ranges::count(DeviceRegs::hotSwap, offset) != 0 ? offset : 0;
  }
}

void Device::store(U32 offset, unsigned width, U64 value) {
  if (width != 4 || deafRegisters.contains(offset)) return;
  // Bit 0 alone counts, so 2 means off just as 0 does; the exchanges below trace a write only when
  // it changes the flag.
  const bool on = (value & 1) != 0;
  if (offset == DeviceRegs::dmaControl && std::exchange(dmaRunning, on) != on) {
    TRACE(1, "{}: DMA {}", name, on ? "started" : "stopped");
  }
  if (offset == DeviceRegs::quiesce && std::exchange(quiesced, on) != on) {
    TRACE(1, "{}: {}", name, on ? "quiesced" : "back in service");
  }
}

}  // namespace Sim
