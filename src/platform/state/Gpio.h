// Entities of the platform's GPIO pins. A pin is a run of lines that together hold one number.
#pragma once

#include "platform/runtime/Enum.h"
#include "platform/state/Fields.h"

namespace Fru {

/// Tells one insertion of a card from the next.
using GenerationId = U32;

}  // namespace Fru

namespace Hardware::Gpio {

using PinId = U8;

struct VarnPinInit : Oxel::Entity {
  OXEL_ENTITY(Hardware::Gpio::VarnPinInit);
  NUBO_NESTED_ENUM(ActiveType, U8, (activeHigh, 0), (activeLow, 1));
  NUBO_NESTED_ENUM(Direction, U8, (input, 0), (output, 1), (unused, 2));

  OXEL_ATTRIBUTE(Nubo::String, pinName);
  /// The platform's number of the first line.
  OXEL_ATTRIBUTE(PinId, pinId);
  OXEL_ATTRIBUTE(U8, bitCount, 1);
  OXEL_ATTRIBUTE(Fru::GenerationId, genId);
  OXEL_ATTRIBUTE(ActiveType, activeType);
  OXEL_ATTRIBUTE(Direction, direction);
};

/// The value that an output pin is to have.
struct VarnPinConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::Gpio::VarnPinConfig);
  static constexpr U32 noValue = 0xFFFFFFFF;

  OXEL_ATTRIBUTE(U32, value, noValue);
  OXEL_ATTRIBUTE(bool, ready);
  OXEL_ATTRIBUTE(Fru::GenerationId, genId);
};

struct VarnPinStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::Gpio::VarnPinStatus);
  OXEL_ATTRIBUTE(U32, value);
};

}  // namespace Hardware::Gpio
