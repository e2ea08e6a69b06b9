// How the switch names and describes its GPIO pins.
#pragma once

#include "platform/runtime/Enum.h"
#include "platform/runtime/Value.h"

namespace Microsemi::GPIO {

struct PinId : Nubo::Bounded<PinId, U16, 0, 959> {
  using Bounded::Bounded;
  static constexpr U16 min = 0;
  static constexpr U16 max = 959;

  constexpr U32 hash() const { return value(); }
  static Nubo::String rangeText() { return Nubo::rangeText("Microsemi::GPIO::PinId"); }
};

struct PinValue : Nubo::Bounded<PinValue, U8, 0, 1> {
  using Bounded::Bounded;
  static constexpr U8 inactive = 0;
  static constexpr U8 active = 1;

  static Nubo::String rangeText() {
    return Nubo::rangeText("Microsemi::GPIO::PinValue", "inactive", "active");
  }
};

NUBO_ENUM(PinDirection, U8, (Output, 0), (Input, 1), (BiDi, 2));
NUBO_ENUM(PinPolarity, U8, (NonInverted, 0), (Inverted, 1));

}  // namespace Microsemi::GPIO
