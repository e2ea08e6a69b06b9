#pragma once

#include <gmock/gmock.h>

#include "platform/runtime/Error.h"

namespace Testing {

/// Matches a function that raises the range error with this text.
inline auto raises(const testing::Matcher<const std::string&>& text) {
  return testing::ThrowsMessage<Nubo::RangeException>(text);
}

}  // namespace Testing
