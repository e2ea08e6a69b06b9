#pragma once

#include "platform/fru/HamImpl.h"
#include "sim/DeviceRegs.h"

namespace Sim {

/// Writes a register, but only of a simulated device. Returns whether the value took.
inline bool writeAndVerify(Fru::HamImpl& registers, U32 offset, U32 value) {
  if (registers.read<U32>(DeviceRegs::id) != DeviceRegs::signature) return false;
  registers.write<U32>(offset, value);
  return registers.read<U32>(offset) == value;
}

}  // namespace Sim
