#pragma once

#include "platform/trace/Trace.h"

namespace Microsemi::MRPC {

inline const Oxel::TraceHandle traceHandle{"Microsemi::MRPC"};

}  // namespace Microsemi::MRPC
