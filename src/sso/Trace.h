/*
 * Defines the handle under which this namespace's code writes its traces.
 */
#pragma once

#include "platform/trace/Trace.h"

namespace Tarnwell::SSO {

inline const Oxel::TraceHandle traceHandle{"Tarnwell::SSO"};

}  // namespace Tarnwell::SSO
