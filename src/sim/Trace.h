#pragma once

#include "platform/trace/Trace.h"

namespace Sim {

/// Level 1 tells what happens to the hardware; level 0, why an access went nowhere.
inline const Oxel::TraceHandle traceHandle{"Sim"};

}  // namespace Sim
