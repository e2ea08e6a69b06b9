/*
 * Defines the one trace handle that the GPIO code shares.
 */
#pragma once

#include "platform/trace/Trace.h"

namespace Tarnwell::GPIO {

inline const Oxel::TraceHandle traceHandle{"Tarnwell::GPIO"};

}  // namespace Tarnwell::GPIO
