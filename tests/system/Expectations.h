// What must be true once the disturbances have ended.
#pragma once

#include "World.h"

namespace Faults {

/// Gives the system a bounded time, and then expects everything to be right and to stay so. Takes
/// the agent down afterwards.
void expectRecovery(World& world);

}  // namespace Faults
