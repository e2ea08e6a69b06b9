// The map of the switch's global address space (GAS), which is BAR 0 of its management endpoint.
#pragma once

#include "platform/runtime/Enum.h"

namespace Microsemi::GAS {

// clang-format off
NUBO_ENUM(Offsets, U32,
          (GAS_MRPC_OFFSET,     0x000000), (GAS_MRPC_LENGTH,     0x001000),
          (GAS_TOP_CFG_OFFSET,  0x001000), (GAS_TOP_CFG_LENGTH,  0x000800),
          (GAS_EVENTS_OFFSET,   0x001800), (GAS_EVENTS_LENGTH,   0x000800),
          (GAS_SYS_INFO_OFFSET, 0x002000), (GAS_SYS_INFO_LENGTH, 0x002000),
          (GAS_PART_CFG_OFFSET, 0x004000), (GAS_PART_CFG_LENGTH, 0x00C000),
          (GAS_NTB_CFG_OFFSET,  0x010000), (GAS_NTB_CFG_LENGTH,  0x124000),
          (GAS_PFF_CSR_OFFSET,  0x134000), (GAS_PFF_CSR_LENGTH,  0x0FF000));
// clang-format on

}  // namespace Microsemi::GAS
