// The directory that stands in front of every fixed path the agent uses: sysfs, the sockets, the
// toggle files and the plug-ins. It is "/" on real hardware.
#pragma once

#include <string_view>

#include "platform/runtime/Types.h"

namespace Nubo {

void rootIs(std::string_view directory);

/// Where the absolute `path` lies under the root.
String underRoot(std::string_view path);

}  // namespace Nubo
