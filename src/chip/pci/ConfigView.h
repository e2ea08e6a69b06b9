// What a header and a capability have in common: both view a function's 4 KiB configuration space
// from some offset on.
#pragma once

#include "chip/types/RegisterView.h"

namespace Pci {

class ConfigView : public Chip::RegisterView {
 public:
  CHIP_REG_ARRAY_RW(reg8, U12, 0, 1, U8);
  CHIP_REG_ARRAY_RW(reg16, U12, 0, 1, U16);
  CHIP_REG_ARRAY_RW(reg32, U12, 0, 1, U32);
  CHIP_REG_ARRAY_RW(reg64, U12, 0, 1, U64);

  /// A register of any width cannot be removed: always raises the not-implemented error.
  [[noreturn]] static void regDel(U12 /*offset*/) {
    throw Oxel::NoImplementationException("Fru::HamImpl::dataDel");
  }

 protected:
  ConfigView(Nubo::Ptr<Fru::HamImpl> hamImpl, U12 offset)
      : RegisterView(std::move(hamImpl)), offset_(offset) {}

  U12 offset() const { return offset_; }

  // A register beyond the configuration space raises the range error instead of being accessed.
  template <class T>
  T read(U32 offset) const {
    return RegisterView::read<T>(locate(offset));
  }
  template <class T>
  void write(U32 offset, T value) {
    RegisterView::write(locate(offset), value);
  }

 private:
  U32 locate(U32 offset) const { return U12(offset_.value() + offset).value(); }

  U12 offset_;
};

}  // namespace Pci
