// The base of every typed view of a register window. A view is made on demand, caches nothing, and
// lists its registers like a data sheet:
//
//   CHIP_REG(status, 0x06, Status);                    // status()
//   CHIP_REG_RW(command, 0x04, Command);               // command(), commandIs(value)
//   CHIP_REG_ARRAY_RW(egressCtl, U8, 0x08, 4, Entry);  // egressCtl(i), egressCtlIs(i, value)
//
// Each call is one access, exactly as wide as the register's type.
#pragma once

#include <boost/integer.hpp>

#include "platform/fru/HamImpl.h"
#include "platform/runtime/Value.h"

namespace Chip {

class RegisterView : public Nubo::Node {
 public:
  /// Without a window, every register reads 0 and ignores writes.
  const Nubo::Ptr<Fru::HamImpl>& hamImpl() const { return hamImpl_; }

 protected:
  /// The view's offsets count from `base` in the window.
  explicit RegisterView(Nubo::Ptr<Fru::HamImpl> hamImpl, U32 base = 0)
      : hamImpl_(std::move(hamImpl)), base_(base) {}

  template <class T>
  T read(U32 offset) const {
    return Nubo::fromBits<T>(hamImpl_ ? hamImpl_->read<Word<T>>(base_ + offset) : 0);
  }
  template <class T>
  void write(U32 offset, T value) {
    if (!hamImpl_) return;
    hamImpl_->write<Word<T>>(base_ + offset, static_cast<Word<T>>(Nubo::toBits(value)));
  }

  static constexpr U32 element(U32 offset, U32 stride, auto index) {
    return offset + stride * static_cast<U32>(Nubo::toBits(index));
  }

 private:
  template <class T>
  using Word = typename boost::uint_t<8 * sizeof(T)>::exact;

  Nubo::Ptr<Fru::HamImpl> hamImpl_;
  U32 base_;
};

}  // namespace Chip

// clang-format off

#define CHIP_REG(name, offset, Type)                                                        \
  Type name() const { return read<Type>(offset); }                                          \
  static_assert(true)

#define CHIP_REG_RW(name, offset, Type)                                                     \
  void name##Is(Type value) { write(offset, value); }                                       \
  CHIP_REG(name, offset, Type)

#define CHIP_REG_ARRAY(name, Index, offset, stride, Type)                                   \
  Type name(Index index) const { return read<Type>(element(offset, stride, index)); }       \
  static_assert(true)

#define CHIP_REG_ARRAY_RW(name, Index, offset, stride, Type)                                \
  void name##Is(Index index, Type value) { write(element(offset, stride, index), value); }  \
  CHIP_REG_ARRAY(name, Index, offset, stride, Type)

// clang-format on
