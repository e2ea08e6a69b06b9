// The base of the register blocks of the global address space, each over a window of its own.
#pragma once

#include "chip/types/RegisterView.h"

namespace Microsemi::GAS {

class RegsBase : public Chip::RegisterView {
 public:
  explicit RegsBase(Nubo::Ptr<Fru::HamImpl> hamImpl) : RegisterView(std::move(hamImpl)) {}

  CHIP_REG_ARRAY(reg8, U32, 0, 1, U8);
  CHIP_REG_ARRAY(reg16, U32, 0, 1, U16);
  CHIP_REG_ARRAY(reg32, U32, 0, 1, U32);
  CHIP_REG_ARRAY(reg64, U32, 0, 1, U64);
};

}  // namespace Microsemi::GAS
