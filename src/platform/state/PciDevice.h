// Entities that describe PCI functions: how they hang together, and which have enumerated.
#pragma once

#include "platform/fru/PciAddress.h"
#include "platform/state/Fields.h"

namespace Hardware {

using PciDeviceAddr = Inventory::PciAddress;

struct BarIndex : Nubo::Bounded<BarIndex, U8, 0, 5> {
  using Bounded::Bounded;
  static Nubo::String rangeText() { return Nubo::rangeText("Hardware::BarIndex"); }
};

struct PciBar : Oxel::Entity {
  OXEL_ENTITY(Hardware::PciBar);
  OXEL_ATTRIBUTE(U64, base);
  OXEL_ATTRIBUTE(U64, size);
};

/// Exists while the function is enumerated.
struct PciDeviceStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::PciDeviceStatus);
  OXEL_ATTRIBUTE(PciDeviceAddr, address);
  OXEL_COLLECTION(BarIndex, PciBar, bar);
};

struct PciDeviceStatusDir : Oxel::Entity {
  OXEL_ENTITY(Hardware::PciDeviceStatusDir);
  OXEL_COLLECTION(Nubo::String, PciDeviceStatus, pciDeviceStatus);
};

struct PciDeviceConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::PciDeviceConfig);
  /// The devices directly above this one, each with the cell id of the supervisor it belongs to.
  OXEL_MAP(Nubo::String, U16, upstreamBus);
  /// The devices directly below it.
  OXEL_SET(Nubo::String, childBus);
};

struct PciDeviceConfigDir : Oxel::Entity {
  OXEL_ENTITY(Hardware::PciDeviceConfigDir);
  OXEL_COLLECTION(Nubo::String, PciDeviceConfig, pciDeviceConfig);
};

/// The description of a register window on a function (see Fru::PciHam).
struct PciHamConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::PciHamConfig);
  OXEL_ATTRIBUTE(Inventory::PciAddress, address);
  OXEL_ATTRIBUTE(U32, offset);
  OXEL_ATTRIBUTE(U32, size);
  OXEL_ATTRIBUTE(Nubo::String, driver);
  OXEL_ATTRIBUTE(Inventory::PciId, id);
  OXEL_ATTRIBUTE(bool, hotPlug);
};

}  // namespace Hardware
