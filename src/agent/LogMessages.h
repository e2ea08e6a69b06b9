// The operator log messages of the whole library. Each group of sources binds a handle to those
// that it raises:
//
//   Oxel::LogHandle portBindFailure = logHandleFor(logMessages.portBindFailure);
#pragma once

#include "platform/trace/Log.h"

namespace Tarnwell {

/// The platform reads the section ".norvale_logmsg" as a table. The records are one object, so
/// that no compiler or linker can reorder them or put anything between them.
struct LogMessages {
  Oxel::LogDescriptor gpioPolarityError;
  Oxel::LogDescriptor gpioDirectionError;
  Oxel::LogDescriptor gpioFailure;
  Oxel::LogDescriptor supervisorEnumerationFailure;
  Oxel::LogDescriptor cardEnumerationFailure;
  Oxel::LogDescriptor portBoundUnexpectedly;
  Oxel::LogDescriptor switchoverFailure;
  Oxel::LogDescriptor egressCreditTimeout;
  Oxel::LogDescriptor portBindFailure;
  Oxel::LogDescriptor switchover;
  Oxel::LogDescriptor ssoFailure;
  Oxel::LogDescriptor ssoUnsupported;
};

extern const LogMessages logMessages;

/// None of the messages is rate-limited.
inline Oxel::LogHandle logHandleFor(const Oxel::LogDescriptor& record) {
  return {record, 0, 1.0, 0, 0};
}

}  // namespace Tarnwell
