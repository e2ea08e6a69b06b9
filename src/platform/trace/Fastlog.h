// The binary trace: a bounded ring of records that keep their arguments as bytes, and become text
// only when they are read.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "platform/runtime/Types.h"

namespace Fastlog {

struct MessageDescriptor {
  Nubo::String className;
  Nubo::String function;
  /// With one "{}" for each argument.
  Nubo::String format;
  /// For each argument: "p" a string, "si" a 32-bit integer, "d" a double.
  std::vector<Nubo::String> typeCodes;
};

using MessageId = U32;

struct RenderedRecord {
  Seconds time;
  Nubo::String className;
  Nubo::String function;
  Nubo::String text;
};

class Handle {
 public:
  /// The number of records kept; a further one takes the place of the oldest.
  static constexpr std::size_t capacity = 4096;

  MessageId registerMessage(MessageDescriptor descriptor);

  /// The arguments must be those of the message's type codes.
  template <class... Args>
  void write(MessageId message, const Args&... arguments) {
    auto& bytes = beginRecord(message);
    (append(bytes, arguments), ...);
  }

  /// Oldest first.
  std::vector<RenderedRecord> render() const;
  void clear() { records_.clear(); }

 private:
  struct Record {
    Seconds time;
    MessageId message;
    Nubo::String bytes;
  };

  Nubo::String& beginRecord(MessageId message);
  static void append(Nubo::String& bytes, std::string_view argument);
  static void append(Nubo::String& bytes, S32 argument);
  static void append(Nubo::String& bytes, double argument);

  std::vector<MessageDescriptor> messages_;
  std::deque<Record> records_;
};

Handle& defaultFastlogHandle();

}  // namespace Fastlog
