// The map of the simulated switch's global address space. It is written out here, apart from the
// agent's own, so that a mistake on one side shows up against the other.
#pragma once

#include "platform/runtime/Types.h"

namespace Sim::Gas {

inline constexpr U32 mrpcInput = 0x000;
inline constexpr U32 mrpcOutput = 0x400;
inline constexpr U32 mrpcCommand = 0x800;
inline constexpr U32 mrpcStatus = 0x804;
inline constexpr U32 mrpcResult = 0x808;

inline constexpr U32 topConfig = 0x1000;
inline constexpr U32 localPartition = topConfig + 0x08;
inline constexpr U32 eventControl = 0x1800;
inline constexpr U32 configVersion = 0x2010;
inline constexpr U32 firmwareVersion = 0x2208;
constexpr U32 scratchPad(U32 index) { return 0x3FC0 + 4 * index; }

constexpr U32 partitionConfig(U32 partition) { return 0x4000 + 0x400 * partition; }
/// Holds the function instance of the downstream bridge with that device number.
constexpr U32 downstreamInstance(U32 partition, U32 device) {
  return partitionConfig(partition) + 0x18 + 4 * device;
}

inline constexpr U32 ntbInfo = 0x10000;
constexpr U32 ntbControl(U32 partition) { return 0x14000 + 0x2000 * partition; }

constexpr U32 header(U32 instance) { return 0x134000 + 0x1000 * instance; }
inline constexpr U32 size = header(255);

/// Offsets and bits in the configuration header of a port function.
namespace Header {
inline constexpr U32 vendor = 0x00;
inline constexpr U32 command = 0x04;
inline constexpr U32 type = 0x0E;
inline constexpr U32 busNumbers = 0x18;
inline constexpr U32 express = 0x40;
inline constexpr U32 linkCapabilities = 0x4C;
inline constexpr U32 linkControl = 0x50;
inline constexpr U32 linkStatus = 0x52;
inline constexpr U32 aer = 0x100;
inline constexpr U32 uncorrectableStatus = 0x104;
inline constexpr U32 correctableStatus = 0x110;
inline constexpr U32 acs = 0x1BC;
inline constexpr U32 acsControl = 0x1C2;

inline constexpr U16 busMaster = 1 << 2;
inline constexpr U16 linkDisable = 1 << 4;
inline constexpr U16 linkActive = 1 << 13;
inline constexpr U16 completionRedirect = 1 << 3;
}  // namespace Header

}  // namespace Sim::Gas
