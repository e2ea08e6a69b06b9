// The operator messages that the switch and bridge drivers and their machines raise.
#pragma once

#include "agent/LogMessages.h"

namespace Tarnwell::PM853x {

inline Oxel::LogHandle portBindFailure = logHandleFor(logMessages.portBindFailure);
inline Oxel::LogHandle egressCreditTimeout = logHandleFor(logMessages.egressCreditTimeout);
inline Oxel::LogHandle switchoverFailure = logHandleFor(logMessages.switchoverFailure);
inline Oxel::LogHandle portBoundUnexpectedly = logHandleFor(logMessages.portBoundUnexpectedly);

}  // namespace Tarnwell::PM853x
