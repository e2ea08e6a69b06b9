// The entities of the state database that a switchover reads, by short names.
#pragma once

#include "platform/state/PcieSwitch.h"

namespace Tarnwell::SSO {

using SwitchConfigPtr = Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>;
using NtdPtr = Nubo::Ptr<const Hardware::PcieSwitch::NonTransparentDevice>;
using DeviceConfigDirPtr = Nubo::Ptr<const Hardware::PciDeviceConfigDir>;
using DeviceStatusDirPtr = Nubo::Ptr<const Hardware::PciDeviceStatusDir>;

}  // namespace Tarnwell::SSO
