// Entities of the chassis's card slots: their state, and requests to cycle their power.
#pragma once

#include "platform/state/Fields.h"

namespace Hardware::Card {

struct CardStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::Card::CardStatus);
  OXEL_ATTRIBUTE(Seconds, lastCardStateChangeTime);
};

struct Status : Oxel::Entity {
  OXEL_ENTITY(Hardware::Card::Status);
  /// By slot name.
  OXEL_COLLECTION(Nubo::String, CardStatus, cardStatus);
};

}  // namespace Hardware::Card

namespace Power {

struct SoftwareFuse : Oxel::Entity {
  OXEL_ENTITY(Power::SoftwareFuse);
  /// The time of the last request, by slot name.
  OXEL_MAP(Nubo::String, Seconds, powerCycleRequested);
};

}  // namespace Power
