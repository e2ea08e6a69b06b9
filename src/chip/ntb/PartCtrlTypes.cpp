#include "chip/ntb/PartCtrlTypes.h"

namespace Microsemi::NTB {

void PartCtrlTypes::BarSetup::XlatPos::valueIs(S64 value) {
  if (!accepts(value)) {
    Nubo::RangeException::throwException(
        fmt::format("value {} != 0, < {} or > {} not allowed", value, min, max));
  }
  value_ = static_cast<U8>(value);
}

Nubo::String PartCtrlTypes::BarSetup::LutFrameCount::rangeText() {
  return "Microsemi::NTB::PartCtrl::BarSetup::LutFrameCount::value < 0 or > 0xfffff not allowed";
}

Nubo::String PartCtrlTypes::BarSetup::DirFrameCount::rangeText() {
  return "Microsemi::NTB::PartCtrl::BarSetup::DirFrameCount::value < 0 or > 0xfffff not allowed";
}

Nubo::String PartCtrlTypes::BarSetupExt::DirFrameCount64::rangeText() {
  return "Microsemi::NTB::PartCtrl::BarSetupExt::DirFrameCount64::value < 0 or "
         "> (((U64(1) << 52)) - 1) not allowed";
}

}  // namespace Microsemi::NTB
