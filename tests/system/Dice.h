// The one source of chance in a run. It does without the standard distributions, whose results
// differ from one library to the next. Roll once in a statement: compilers do not agree on the
// order in which they evaluate arguments.
#pragma once

#include <random>

#include "platform/runtime/Types.h"

namespace Faults {

class Dice {
 public:
  explicit Dice(U64 seed) : engine_(seed) {}

  U32 word() { return static_cast<U32>(engine_()); }
  U32 below(std::size_t limit) { return static_cast<U32>(engine_() % limit); }
  /// Both ends included.
  U32 between(U32 low, U32 high) { return low + below(high - low + 1); }
  bool oneIn(U32 chances) { return below(chances) == 0; }

  template <class Container>
  auto& among(Container& choices) {
    return choices[below(choices.size())];
  }
  template <class T>
  T oneOf(std::initializer_list<T> choices) {
    return choices.begin()[below(choices.size())];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace Faults
