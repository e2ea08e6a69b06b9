// The role of this supervisor among the two.
#pragma once

#include "platform/runtime/Enum.h"
#include "platform/state/Fields.h"

namespace Redundancy {

NUBO_ENUM(RedundancyProtocol, U32, (none, 0), (restart, 1), (sso, 3));
NUBO_ENUM(RedundancyMode, U8, (unknown, 0), (standby, 3), (active, 5));

struct RedundancyStatus : Oxel::Entity {
  OXEL_ENTITY(Redundancy::RedundancyStatus);
  OXEL_ATTRIBUTE(RedundancyProtocol, protocol);
  OXEL_ATTRIBUTE(RedundancyMode, mode);
};

}  // namespace Redundancy
