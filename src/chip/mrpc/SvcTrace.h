// The trace handle of the socket's two ends, which include this in place of Trace.h.
#pragma once

#include "platform/trace/Trace.h"

namespace Microsemi::MRPC {
inline namespace SvcTrace {

inline const Oxel::TraceHandle traceHandle{"Microsemi::MRPCSvc"};

}  // namespace SvcTrace
}  // namespace Microsemi::MRPC
