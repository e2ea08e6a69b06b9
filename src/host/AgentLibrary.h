// The agent library, which the host knows only by its file name and the symbols of its factories.
#pragma once

#include "host/StateFile.h"

namespace Host {

/// Opens lib/libtarnwell.so beside the host's own bin directory, for the life of the process.
/// Raises std::runtime_error when the library or the factory is missing.
AgentBase::AgentFactory* findAgentFactory(AgentKind kind);

}  // namespace Host
