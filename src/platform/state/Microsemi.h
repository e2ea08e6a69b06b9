// Entities that only switches of the Microsemi family have.
#pragma once

#include "platform/state/Fields.h"

namespace Hardware::Microsemi {

struct ConsoleConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::Microsemi::ConsoleConfig);
  OXEL_ATTRIBUTE(Nubo::String, path);
  /// 0 for no console.
  OXEL_ATTRIBUTE(U32, baud);
};

struct GpioConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::Microsemi::GpioConfig);
  /// From the platform's pin numbers to the switch's; when empty, they are the same.
  OXEL_MAP(U8, U16, pinMap);
};

struct SwitchConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::Microsemi::SwitchConfig);
  OXEL_CHILD(ConsoleConfig, consoleConfig);
  OXEL_CHILD(GpioConfig, gpioConfig);
};

struct SwitchConfigDir : Oxel::Entity {
  OXEL_ENTITY(Hardware::Microsemi::SwitchConfigDir);
  /// The name of a slice's dynamic configuration; when empty, its slice id.
  OXEL_ATTRIBUTE(Nubo::String, dynamicConfigName);
  OXEL_COLLECTION(Nubo::String, SwitchConfig, switchConfig);
};

struct SwitchStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::Microsemi::SwitchStatus);
  OXEL_ATTRIBUTE(Nubo::String, activeFirmwareVer);
  OXEL_ATTRIBUTE(Nubo::String, configVersion);
};

struct SwitchStatusDir : Oxel::Entity {
  OXEL_ENTITY(Hardware::Microsemi::SwitchStatusDir);
  OXEL_COLLECTION(Nubo::String, SwitchStatus, switchStatus);
};

}  // namespace Hardware::Microsemi
