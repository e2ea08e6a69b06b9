/*
 * Converts between LTSSM states and their names. One table, indexed by major state, leads to the
 * enumeration that names the minor states, and printing and parsing both go through it. Use text()
 * for numbers that may be unknown, since valueToStrep and the stream operator raise on an unknown
 * major state.
 */
#include "chip/mrpc/commands/Ltssm.h"

#include <fmt/printf.h>

namespace Microsemi::MRPC::LTSSM {
namespace {

struct MinorStates {
  std::string_view prefix;  // As much of their names as tells them from all the others.
  // A function rather than the type object itself, so the type is fetched only when an entry is
  // used.
  Oxel::EnumType (*type)();
};

/// Indexed by the major state.
constexpr std::array<MinorStates, 11> minorStates{{
    {"De", Oxel::EnumType::of<DetectState>},
    {"P", Oxel::EnumType::of<PollingState>},
    {"C", Oxel::EnumType::of<ConfigState>},
    {"L0", Oxel::EnumType::of<L0State>},
    {"R", Oxel::EnumType::of<RecoveryState>},
    {"Di", Oxel::EnumType::of<DisableState>},
    {"Lo", Oxel::EnumType::of<LoopbackState>},
    {"H", Oxel::EnumType::of<HotResetState>},
    {"T", Oxel::EnumType::of<TxL0SState>},
    {"L1", Oxel::EnumType::of<L1State>},
    {"L2", Oxel::EnumType::of<L2State>},
}};

}  // namespace

Nubo::String State::text() const {
  const auto index = static_cast<U8>(major);
  // The bounds check must precede the lookup. State 3 with minor 1 gives "L0_L0", while 3 with 9
  // gives "3.9" and 12 with 1 gives "12.1".
  const auto* named = index < minorStates.size() ? minorStates[index].type().find(minor) : nullptr;
  return named != nullptr ? Nubo::String(named->name) : fmt::format("{}.{}", index, minor);
}

Nubo::String valueToStrep(State state) {
  const auto index = static_cast<U8>(state.major);
  if (index >= minorStates.size()) {
    throw Nubo::RangeException(
        fmt::sprintf("Invalid LTSSM::State: major %#x minor %#x", index, state.minor));
  }
  return minorStates[index].type().text(state.minor);
}

std::ostream& operator<<(std::ostream& stream, State state) {
  return Nubo::print(stream, valueToStrep(state));
}

void sequenceToValue(Nubo::CharRange& text, State& state) {
  for (std::size_t index = 0; index < minorStates.size(); ++index) {
    // The prefix only picks the enumeration; reading the name is left to read(). "L0_TxElIdle"
    // matches "L0" at index 3 and gives minor 2.
    if (!text.rest().starts_with(minorStates[index].prefix)) continue;
    const auto minor = static_cast<U8>(minorStates[index].type().read(text));
    state = {static_cast<MajorState>(index), minor};
    return;
  }
  throw Nubo::RangeException(fmt::format("Invalid LTSSM::State {}", text.token()));
}

}  // namespace Microsemi::MRPC::LTSSM
