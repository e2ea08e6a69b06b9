/*
 * Gives the code of this namespace one shared trace handle, tagged Tarnwell.
 */
#pragma once

#include "platform/trace/Trace.h"

namespace Tarnwell {

inline const Oxel::TraceHandle traceHandle{"Tarnwell"};

}  // namespace Tarnwell
