// Developer traces, at levels 0 (failures and events) to 9 (register accesses).
//
//   inline const Oxel::TraceHandle traceHandle{"Tarnwell::GPIO"};   // once for a group of sources
//   TRACE(7, "{} state {}", name(), state());
//
// TRACE writes to the innermost `traceHandle` in scope. When the level is off its arguments are
// not even evaluated, so they must do nothing that matters.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string_view>

#include "platform/runtime/Types.h"

#define TRACE(level, ...)                                                               \
  do {                                                                                  \
    if (const int traceLevel = (level); traceHandle.enabled(traceLevel)) [[unlikely]] { \
      ::Nubo::fmtrace(traceHandle, traceLevel, __VA_ARGS__);                            \
    }                                                                                   \
  } while (false)

namespace Oxel {

class TraceHandle {
 public:
  /// Handles of one name share their levels.
  explicit TraceHandle(const char* name);

  bool enabled(int level) const { return ((*levels_ >> level) & 1U) != 0; }
  void write(int level, fmt::string_view format, fmt::format_args arguments) const;

 private:
  const char* name_;
  const U16* levels_;
};

/// Chooses the levels that are on, from a list such as "Tarnwell/0-7,Microsemi::*/09,Sim/".
/// Each item is a handle's name, in which "*" matches anything, and its levels; without the slash,
/// all of them. The last item that matches counts, and a handle that none matches has level 0.
/// Raises the range error for a malformed list.
void traceLevelsIs(std::string_view selection);

struct TraceLine {
  std::string_view handle;
  int level;
  Nubo::String text;
};

/// Where the lines go; when empty, to standard error.
void traceSinkIs(std::function<void(const TraceLine&)> sink);

/// Writes one line to standard error, after the time since the platform was loaded.
void printDiagnostic(std::string_view source, std::string_view text);

}  // namespace Oxel

namespace Nubo {

template <class... Args>
void fmtrace(const Oxel::TraceHandle& handle, int level, fmt::format_string<const Args&...> format,
             const Args&... arguments) {
  handle.write(level, format, fmt::make_format_args(arguments...));
}

}  // namespace Nubo
