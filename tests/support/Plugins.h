// Puts device plug-ins where the agent looks for them, under the current root.
#pragma once

#include "platform/runtime/Types.h"

namespace Testing {

/// Where the plug-in of that family and name lies. Makes the directory.
Nubo::String pluginPath(const Nubo::String& family, const Nubo::String& name);

/// The simulated device's "StopDma.so" and "Quiesce.so", without which no switchover succeeds.
void installSimPlugins();

}  // namespace Testing
