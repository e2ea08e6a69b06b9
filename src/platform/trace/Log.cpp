/*
 * Limits the rate of operator messages and builds the text of those that pass. The log method
 * makes a key from the leading arguments and the record name, asks okToLog about it, and fills in
 * the format only after a yes. The text then goes to the one sink that the handles share.
 */
#include "platform/trace/Log.h"

#include "platform/loop/Clock.h"
#include "platform/trace/Trace.h"

namespace Oxel {
namespace {

std::function<void(const LogDescriptor&, const Nubo::String&)> logSink;

// A placeholder with no argument left stays in the text as it is, and surplus arguments are
// dropped.
Nubo::String fillIn(std::string_view format, const LogString& arguments) {
  Nubo::String text;
  auto argument = arguments.begin();
  while (!format.empty()) {
    if ((format.starts_with("%s") || format.starts_with("%d")) && argument != arguments.end()) {
      text += *argument++;
      format.remove_prefix(2);
    } else {
      text += format.front();
      format.remove_prefix(1);
    }
  }
  return text;
}

}  // namespace

LogHandle::LogHandle(const LogDescriptor& record, Nubo::Duration interval, double backOff,
                     unsigned rateLimitArgs, unsigned burst)
    : record_(record),
      interval_(interval),
      backOff_(backOff),
      rateLimitArgs_(rateLimitArgs),
      burst_(burst) {}

std::size_t LogHandle::idHash() const { return std::hash<std::string_view>()(record_.name); }

// Refused messages neither count nor prolong the silence. With an interval of 10 and a factor of
// 2, the message that takes the count above the burst still passes but starts 10 seconds of quiet,
// and the next to pass starts 20.
bool LogHandle::okToLog(std::size_t key) {
  if (interval_ == 0) return true;
  const Seconds now = System::currentTime();
  auto& repeats = repeats_[key];
  if (now < repeats.quietUntil) return false;
  if (++repeats.count > burst_) {
    repeats.interval = repeats.interval == 0 ? interval_ : repeats.interval * backOff_;
    repeats.quietUntil = now + repeats.interval;
  }
  return true;
}

void LogHandle::log(const LogString& arguments) {
  Nubo::String subject;
  for (std::size_t i = 0; i < rateLimitArgsMask() && i < arguments.size(); ++i) {
    // The newline keeps "a", "bc" apart from "ab", "c".
    subject += arguments[i] + '\n';
  }
  if (!okToLog(std::hash<Nubo::String>()(subject) ^ idHash())) return;

  const auto text = fillIn(record_.format, arguments);
  if (logSink) return logSink(record_, text);
  printDiagnostic(fmt::format("{} (severity {})", record_.name, record_.severity), text);
}

void logSinkIs(std::function<void(const LogDescriptor&, const Nubo::String&)> sink) {
  logSink = std::move(sink);
}

}  // namespace Oxel
