// The registers of the simulated device, all 32 bits wide, for the plug-ins that drive it.
#pragma once

#include <array>

#include "platform/runtime/Types.h"

namespace Sim::DeviceRegs {

/// Reads `signature`; all ones mean that the access did not reach the device.
inline constexpr U32 id = 0x00;
inline constexpr U32 signature = 0x53494D44;

/// 1 while the device runs DMA. Writing 0 stops it, and 1 starts it.
inline constexpr U32 dmaControl = 0x10;

/// 1 while the device is held still for the move of its port; 0 in normal operation.
inline constexpr U32 quiesce = 0x14;

/// Read-only; each holds its own offset.
inline constexpr std::array<U32, 5> hotSwap{0x32CF18, 0x32CF54, 0x32CF58, 0x32CF5C, 0x32CF60};

inline constexpr U32 barSize = 0x400000;

}  // namespace Sim::DeviceRegs
