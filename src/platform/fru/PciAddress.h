// How the platform names a PCI function.
#pragma once

#include "platform/runtime/Value.h"

namespace Inventory {

/// Prints and parses as "0000:03:00.1".
struct PciAddress {
  U16 domain = 0;
  U16 bus = 0;
  U8 device = 0;
  U8 function = 0;

  auto operator<=>(const PciAddress&) const = default;

  friend Nubo::String valueToStrep(const PciAddress& address);
  friend void sequenceToValue(Nubo::CharRange& text, PciAddress& address);
  friend std::ostream& operator<<(std::ostream& stream, const PciAddress& address);
};

struct PciId : Nubo::Register<PciId, U32> {
  using Register::Register;
  NUBO_BITS(vendor, 31, 16, U16);
  NUBO_BITS(device, 15, 0, U16);
};

}  // namespace Inventory
