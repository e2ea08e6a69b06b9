// The platform's errors. An exception reports a value that a caller may have taken from outside;
// an assertion reports a broken invariant of the program itself, in every kind of build.
#pragma once

#include <stdexcept>

#include "platform/runtime/Types.h"

#define NUBO_ASSERT_TEXT(condition, text) \
  ((condition) ? void() : ::Nubo::assertionFailed(text, __FILE__, __LINE__))
#define NUBO_ASSERT(condition) NUBO_ASSERT_TEXT(condition, #condition)

namespace Nubo {

[[noreturn]] void assertionFailed(const char* text, const char* file, int line);

class RangeException : public std::range_error {
 public:
  using range_error::range_error;
  [[noreturn]] static void throwException(const String& text);
};

class NullArgumentException : public std::invalid_argument {
 public:
  using invalid_argument::invalid_argument;
};

/// The system's text for the current `errno`.
String errorText();

}  // namespace Nubo

namespace Oxel {

class NoImplementationException : public std::logic_error {
 public:
  using logic_error::logic_error;
};

}  // namespace Oxel
