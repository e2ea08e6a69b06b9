/*
 * Packs the arguments of a trace message into bytes and later rebuilds the text from them. A
 * message is registered first, and its number is its index in messages_; a write then opens a
 * record and appends the arguments in order. Rendering takes them out in the same order, guided by
 * the type codes, so the append overloads and renderText must agree on every width.
 */
#include "platform/trace/Fastlog.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <cstring>

#include "platform/loop/Clock.h"

namespace Fastlog {
namespace {

template <class T>
void put(Nubo::String& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string_view takeBytes(std::string_view& bytes, std::size_t size) {
  NUBO_ASSERT(size <= bytes.size());
  const auto taken = bytes.substr(0, size);
  bytes.remove_prefix(size);
  return taken;
}

// Copies instead of casting, because a value that follows a string of odd length need not be
// aligned.
template <class T>
T take(std::string_view& bytes) {
  T value;
  std::memcpy(&value, takeBytes(bytes, sizeof value).data(), sizeof value);
  return value;
}

Nubo::String renderText(const MessageDescriptor& message, std::string_view bytes) {
  fmt::dynamic_format_arg_store<fmt::format_context> arguments;
  for (const auto& code : message.typeCodes) {
    if (code == "si") {
      arguments.push_back(take<S32>(bytes));
    } else if (code == "d") {
      arguments.push_back(take<double>(bytes));
    } else {
      // Mirrors the string append: a U32 length, then that many characters, so "abc" takes 4 + 3 =
      // 7 bytes.
      NUBO_ASSERT(code == "p");
      const auto size = take<U32>(bytes);
      arguments.push_back(takeBytes(bytes, size));
    }
  }
  return fmt::vformat(message.format, arguments);
}

}  // namespace

MessageId Handle::registerMessage(MessageDescriptor descriptor) {
  messages_.push_back(std::move(descriptor));
  return static_cast<MessageId>(messages_.size() - 1);
}

Nubo::String& Handle::beginRecord(MessageId message) {
  NUBO_ASSERT(message < messages_.size());
  // Dropping the oldest record first keeps the ring within its capacity; the reference returned
  // lasts until its own record is dropped.
  if (records_.size() == capacity) records_.pop_front();
  records_.push_back({Oxel::System::currentTime(), message, {}});
  return records_.back().bytes;
}

void Handle::append(Nubo::String& bytes, std::string_view argument) {
  put(bytes, static_cast<U32>(argument.size()));
  bytes += argument;
}

void Handle::append(Nubo::String& bytes, S32 argument) { put(bytes, argument); }

void Handle::append(Nubo::String& bytes, double argument) { put(bytes, argument); }

std::vector<RenderedRecord> Handle::render() const {
  std::vector<RenderedRecord> rendered;
  for (const auto& record : records_) {
    const auto& message = messages_[record.message];
    rendered.push_back(
        {record.time, message.className, message.function, renderText(message, record.bytes)});
  }
  return rendered;
}

Handle& defaultFastlogHandle() {
  static Handle handle;
  return handle;
}

}  // namespace Fastlog
