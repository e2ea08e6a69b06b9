#include "platform/runtime/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Nubo {

void assertionFailed(const char* text, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, text);
  std::abort();
}

void RangeException::throwException(const String& text) { throw RangeException(text); }

String errorText() { return std::strerror(errno); }

}  // namespace Nubo
