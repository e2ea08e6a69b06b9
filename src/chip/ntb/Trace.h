#pragma once

#include "platform/trace/Trace.h"

namespace Microsemi::NTB {

inline const Oxel::TraceHandle traceHandle{"Microsemi::NTB"};

}  // namespace Microsemi::NTB
