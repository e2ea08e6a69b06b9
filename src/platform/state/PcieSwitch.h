// Entities of a PCIe switch of any family: configuration, run-time configuration and status.
#pragma once

#include "platform/state/Gpio.h"
#include "platform/state/PciDevice.h"

namespace Inventory {

NUBO_ENUM(NonTransparentDeviceType, U8, (generic, 0), (controller, 1), (fpga, 2),
          (forwardingChip, 3));

}  // namespace Inventory

namespace Hardware::PcieSwitch {

NUBO_ENUM(SwitchFamily, U8, (unknown, 0), (plx, 1), (microsemi, 2));

/// One port of a switch.
struct BridgeConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::BridgeConfig);
  OXEL_ATTRIBUTE(Nubo::String, pciDeviceName);
  OXEL_ATTRIBUTE(Nubo::String, slotName);
  /// The device number of its address says which logical port the bridge is.
  OXEL_CHILD(PciHamConfig, ham);
  /// The physical ports.
  OXEL_SET(U8, upstreamPort);
};

/// A device that keeps running while its port moves to the other supervisor.
struct NonTransparentDevice : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::NonTransparentDevice);
  OXEL_ATTRIBUTE(Nubo::String, pciDeviceName);
  /// The BAR that holds its registers.
  OXEL_ATTRIBUTE(U8, barIndex);
  OXEL_ATTRIBUTE(Inventory::NonTransparentDeviceType, type);
  /// Those registers, once the device is a function of this supervisor.
  OXEL_CHILD(PciHamConfig, ham);
};

struct PcieSwitchConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::PcieSwitchConfig);
  OXEL_ATTRIBUTE(Fru::GenerationId, genId);
  OXEL_ATTRIBUTE(SwitchFamily, switchFamily);
  OXEL_ATTRIBUTE(Nubo::String, slotName);
  OXEL_ATTRIBUTE(Nubo::String, upstreamBridgeName);
  OXEL_ATTRIBUTE(bool, powerCycleOnCreditTimeout);
  OXEL_COLLECTION(Nubo::String, BridgeConfig, bridge);
  OXEL_COLLECTION(Nubo::String, NonTransparentDevice, nonTransparentDevice);
  OXEL_COLLECTION(Nubo::String, Gpio::VarnPinInit, pinInit);
  OXEL_ATTRIBUTE(bool, configReady);
};

struct PcieSwitchConfigDir : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::PcieSwitchConfigDir);
  OXEL_COLLECTION(Nubo::String, PcieSwitchConfig, pcieSwitchConfig);
};

struct BridgeDynamicConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::BridgeDynamicConfig);
  OXEL_ATTRIBUTE(bool, disableDownstreamPort);
};

struct PcieSwitchDynamicConfig : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::PcieSwitchDynamicConfig);
  OXEL_COLLECTION(Nubo::String, BridgeDynamicConfig, bridge);
};

struct PcieSwitchDynamicConfigDir : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::PcieSwitchDynamicConfigDir);
  OXEL_COLLECTION(Nubo::String, PcieSwitchDynamicConfig, pcieSwitchDynamicConfig);
};

struct BridgeStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::BridgeStatus);
  OXEL_ATTRIBUTE(bool, disabledAtInit);
  OXEL_ATTRIBUTE(bool, requestToDisableDownstreamPort);
  OXEL_ATTRIBUTE(bool, disableDownstreamPort);
};

struct PcieSwitchStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::PcieSwitchStatus);
  OXEL_ATTRIBUTE(Fru::GenerationId, genId);
  OXEL_ATTRIBUTE(bool, inReset);
  OXEL_COLLECTION(Nubo::String, BridgeStatus, bridge);
  OXEL_ATTRIBUTE(bool, statusReady);
  OXEL_ATTRIBUTE(bool, inService);
  OXEL_ATTRIBUTE(bool, ntModeConfigured);

  /// An entry that exists already keeps its flags.
  void bridgeIs(const Nubo::String& name, bool disabledAtInit) {
    if (bridgeHas(name)) return;
    const auto status = Nubo::make<BridgeStatus>(name);
    status->disabledAtInitIs(disabledAtInit);
    bridgeIs(status);
  }
};

/// Whether a slice could be switched over now.
struct PcieSsoStatus : Oxel::Entity {
  OXEL_ENTITY(Hardware::PcieSwitch::PcieSsoStatus);
  /// The other supervisor has enumerated PCI devices that this one has, too.
  OXEL_ATTRIBUTE(bool, peerEnumerated);
};

}  // namespace Hardware::PcieSwitch
