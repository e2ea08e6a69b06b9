// Operator log messages: fixed records, each raised through a handle that limits its rate.
//
//   Oxel::log(portBindFailure, name(), slotName(), state(), targetState());
#pragma once

#include <fmt/format.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/runtime/Types.h"

namespace Oxel {

struct LogDescriptor {
  const char* name;
  /// Each "%s" or "%d" stands for the text of the next argument.
  const char* format;
  const char* explanation;
  const char* recommendedAction;
  U32 severity;
  U32 reserved;
};

/// The arguments of one message, as text.
using LogString = std::vector<Nubo::String>;

class LogHandle {
 public:
  /// Messages whose first `rateLimitArgs` arguments agree count as repeats. After the first
  /// `burst` of them, each must wait `interval`, which grows by the factor `backOff` every time.
  /// An interval of 0 lets every message through.
  LogHandle(const LogDescriptor& record, Nubo::Duration interval, double backOff,
            unsigned rateLimitArgs, unsigned burst);

  unsigned rateLimitArgsMask() const { return rateLimitArgs_; }
  std::size_t idHash() const;

  bool okToLog(std::size_t key);
  /// Logs the message unless the rate limit refuses it.
  void log(const LogString& arguments);

 private:
  struct Repeats {
    unsigned count = 0;
    Nubo::Duration interval = 0;
    Seconds quietUntil = 0;
  };

  const LogDescriptor& record_;
  Nubo::Duration interval_;
  double backOff_;
  unsigned rateLimitArgs_;
  unsigned burst_;
  std::map<std::size_t, Repeats> repeats_;
};

template <class... Args>
void log(LogHandle& handle, const Args&... arguments) {
  handle.log({fmt::format("{}", arguments)...});
}

/// Where the messages go; when empty, to standard error.
void logSinkIs(std::function<void(const LogDescriptor&, const Nubo::String& text)> sink);

}  // namespace Oxel
