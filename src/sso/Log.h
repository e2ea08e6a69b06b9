// The operator messages of the switchover.
#pragma once

#include "agent/LogMessages.h"

namespace Tarnwell::SSO {

inline Oxel::LogHandle ssoUnsupported = logHandleFor(logMessages.ssoUnsupported);
inline Oxel::LogHandle ssoFailure = logHandleFor(logMessages.ssoFailure);
inline Oxel::LogHandle switchoverStarted = logHandleFor(logMessages.switchover);

/// Logs why a switch cannot take part in a switchover. Returns the null that a factory then gives.
template <class... Args>
std::nullptr_t refuse(const Nubo::String& switchName, fmt::format_string<Args...> reason,
                      Args&&... arguments) {
  Oxel::log(ssoUnsupported, switchName, fmt::format(reason, std::forward<Args>(arguments)...));
  return nullptr;
}

}  // namespace Tarnwell::SSO
