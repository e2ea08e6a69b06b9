#include "platform/runtime/Text.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace Nubo {
namespace {

template <class T, class... Base>
bool readWhole(std::string_view text, T& value, Base... base) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, base...);
  return result.ec == std::errc() && result.ptr == end;
}

template <class T>
T readNumber(std::string_view text, T min, T max) {
  T value = 0;
  const bool read =
      text.starts_with("0x") ? readWhole(text.substr(2), value, 16) : readWhole(text, value, 10);
  if (!read || value < min || value > max) {
    throw RangeException(fmt::format("'{}' is not a whole number from {} to {}", text, min, max));
  }
  return value;
}

}  // namespace

bool CharRange::skip(std::string_view text) {
  if (!rest_.starts_with(text)) return false;
  advance(text.size());
  return true;
}

void CharRange::expect(std::string_view text) {
  if (!skip(text)) throw RangeException(fmt::format("expected '{}' at '{}'", text, rest_));
}

void CharRange::expectEnd() const {
  if (!empty()) throw RangeException(fmt::format("unexpected '{}'", rest_));
}

std::string_view CharRange::token() {
  const auto token = rest_.substr(0, rest_.find_first_of(",)"));
  advance(token.size());
  return token;
}

U64 CharRange::unsignedNumber(U64 max) { return readNumber<U64>(token(), 0, max); }

S64 CharRange::signedNumber(S64 min, S64 max) { return readNumber(token(), min, max); }

void sequenceToValue(CharRange& text, bool& value) {
  const auto token = text.token();
  if (token != "true" && token != "false") {
    throw RangeException(fmt::format("'{}' is neither true nor false", token));
  }
  value = token == "true";
}

void sequenceToValue(CharRange& text, double& value) {
  const auto token = text.token();
  if (!readWhole(token, value) || std::isnan(value)) {
    throw RangeException(fmt::format("'{}' is not a number", token));
  }
}

void sequenceToValue(CharRange& text, String& value) { value = text.token(); }

std::ostream& print(std::ostream& stream, std::string_view text) { return stream << text; }

}  // namespace Nubo
