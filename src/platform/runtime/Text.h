// The text form of values. A type has one by declaring, for argument-dependent lookup,
//
//   Nubo::String valueToStrep(const T&);
//   void sequenceToValue(Nubo::CharRange&, T&);
//
// and can then be formatted with "{}" and read with Nubo::parse<T>(). Enumerations (Enum.h),
// scalars (Value.h) and records (Record.h) get theirs generically.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <iosfwd>
#include <limits>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/Types.h"

namespace Nubo {

/// The unread rest of a text. Whatever cannot be read raises the range error.
class CharRange {
 public:
  explicit CharRange(std::string_view text) : rest_(text) {}

  std::string_view rest() const { return rest_; }
  bool empty() const { return rest_.empty(); }

  void advance(std::size_t count) { rest_.remove_prefix(count); }

  /// Consumes `text` if it comes next.
  bool skip(std::string_view text);
  void expect(std::string_view text);
  void expectEnd() const;

  /// Consumes everything up to the next comma or closing parenthesis.
  std::string_view token();

  /// A whole number, in decimal or after "0x" in hexadecimal.
  U64 unsignedNumber(U64 max);
  S64 signedNumber(S64 min, S64 max);

 private:
  std::string_view rest_;
};

void sequenceToValue(CharRange& text, bool& value);
void sequenceToValue(CharRange& text, double& value);
void sequenceToValue(CharRange& text, String& value);

template <std::integral T>
void sequenceToValue(CharRange& text, T& value) {
  using Limits = std::numeric_limits<T>;
  if constexpr (Limits::is_signed) {
    value = static_cast<T>(text.signedNumber(Limits::min(), Limits::max()));
  } else {
    value = static_cast<T>(text.unsignedNumber(Limits::max()));
  }
}

/// The value whose text form is the whole of `text`.
template <class T>
T parse(std::string_view text) {
  if constexpr (std::same_as<T, String>) {
    return String(text);
  } else {
    CharRange range(text);
    T value{};
    sequenceToValue(range, value);
    range.expectEnd();
    return value;
  }
}

/// Stream output, without <ostream> in every header.
std::ostream& print(std::ostream& stream, std::string_view text);

template <class T>
concept HasStrep = requires(const T& value) {
  valueToStrep(value);
};

}  // namespace Nubo

template <Nubo::HasStrep T>
struct fmt::formatter<T> : fmt::formatter<fmt::string_view> {
  auto format(const T& value, fmt::format_context& context) const {
    return formatter<fmt::string_view>::format(valueToStrep(value), context);
  }
};
