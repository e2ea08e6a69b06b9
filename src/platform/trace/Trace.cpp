/*
 * Decides which trace levels each handle name has on, and writes out the lines. One registry holds
 * a mask of levels per name, the rules now in force and the sink. A TraceHandle points straight at
 * the mask of its name, so a new selection reaches existing handles at once, while handles made
 * later get theirs from the same rules.
 */
#include "platform/trace/Trace.h"

#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/loop/Clock.h"

namespace Oxel {
namespace {

// Bit n stands for level n: here level 0 alone, below it levels 0 to 9.
constexpr U16 defaultLevels = 0x001;
constexpr U16 allLevels = 0x3FF;

struct Rule {
  Nubo::String pattern;
  U16 levels;
};

struct Registry {
  // Handles keep pointers to these values. A std::map leaves its elements in place as names are
  // added, but an entry must not be erased.
  std::map<Nubo::String, U16> levels;
  std::vector<Rule> rules;
  std::function<void(const TraceLine&)> sink;

  U16 selectedLevels(const Nubo::String& name) const {
    U16 selected = defaultLevels;
    for (const auto& rule : rules) {
      if (::fnmatch(rule.pattern.c_str(), name.c_str(), 0) == 0) selected = rule.levels;
    }
    return selected;
  }
};

Registry& registry() {
  static auto* const instance = new Registry;  // Outlives every static handle.
  return *instance;
}

const Seconds loadTime = System::currentTime();

Rule parseRule(std::string_view item) {
  const auto slash = item.find('/');
  Rule rule{Nubo::String(item.substr(0, slash)), allLevels};
  if (slash == std::string_view::npos) return rule;

  rule.levels = 0;
  // Digits and spans may follow each other directly: "0-27" is the span 0-2 and then 7, which
  // gives 0x87. Nothing after the slash leaves every level off.
  for (auto rest = item.substr(slash + 1); !rest.empty();) {
    const bool isSpan = rest.size() >= 3 && rest[1] == '-';
    const char first = rest[0];
    const char last = isSpan ? rest[2] : first;
    if (first < '0' || last > '9' || first > last) {
      throw Nubo::RangeException(fmt::format("bad trace levels in '{}'", item));
    }
    for (char level = first; level <= last; ++level) rule.levels |= 1U << (level - '0');
    rest.remove_prefix(isSpan ? 3 : 1);
  }
  return rule;
}

}  // namespace

TraceHandle::TraceHandle(const char* name)
    : name_(name), levels_(&(registry().levels[name] = registry().selectedLevels(name))) {}

void TraceHandle::write(int level, fmt::string_view format, fmt::format_args arguments) const {
  // Formatting or the sink may change errno, and a caller may trace between a failed call and its
  // look at errno.
  const int callersError = errno;
  const TraceLine line{name_, level, fmt::vformat(format, arguments)};
  if (registry().sink) {
    registry().sink(line);
  } else {
    printDiagnostic(fmt::format("{}/{}", line.handle, level), line.text);
  }
  errno = callersError;
}

void traceLevelsIs(std::string_view selection) {
  // The whole list is parsed before the registry changes, so a malformed item throws with the old
  // selection still in force.
  std::vector<Rule> rules;
  while (!selection.empty()) {
    const auto item = selection.substr(0, selection.find(','));
    rules.push_back(parseRule(item));
    selection.remove_prefix(std::min(item.size() + 1, selection.size()));
  }
  registry().rules = std::move(rules);
  for (auto& [name, levels] : registry().levels) levels = registry().selectedLevels(name);
}

void traceSinkIs(std::function<void(const TraceLine&)> sink) { registry().sink = std::move(sink); }

void printDiagnostic(std::string_view source, std::string_view text) {
  const auto& clock = *ActivityFacility::clock();
  // Only a real clock counts from an origin that needs the load time taken off; the time of
  // another source is printed as it is.
  const Seconds time = clock.time() - (clock.source() == Clock::Source::Real ? loadTime : 0);
  const auto line = fmt::format("{:8.3f} {}: {}\n", time, source, text);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace Oxel
