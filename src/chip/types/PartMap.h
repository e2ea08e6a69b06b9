// A set of partitions, one bit each.
#pragma once

#include <bit>

#include "chip/types/Ids.h"

namespace Microsemi {

template <class Derived>
struct PartMapBase : Nubo::Bounded<Derived, U64, 0, 0xFFFF'FFFF'FFFF> {
  using Nubo::Bounded<Derived, U64, 0, 0xFFFF'FFFF'FFFF>::Bounded;
  static constexpr U64 min = 0;
  static constexpr U64 max = 0xFFFF'FFFF'FFFF;

  /// From the two words of a register; the upper half of `hi` is dropped.
  static constexpr Derived fromU32s(U32 lo, U32 hi) { return Derived((U64{hi} << 32 | lo) & max); }

  /// The undefined partition is in no map.
  constexpr bool bits(PartId part) const {
    return part.isValid() && ((this->value() >> part.value()) & 1U) != 0;
  }

  /// The lowest partition above `part`, or the undefined one.
  constexpr PartId nextBit(PartId part) const {
    const U64 above = this->value() & (~U64{0} << (part.value() + 1));
    return above == 0 ? PartId() : PartId(std::countr_zero(above));
  }
  constexpr PartId firstBit() const { return nextBit(PartId()); }

  static Nubo::String rangeText() { return Nubo::rangeText(Derived::typeName); }
};

struct PartMap : PartMapBase<PartMap> {
  using PartMapBase::PartMapBase;
  static constexpr auto typeName = "Microsemi::PartMap";
};

}  // namespace Microsemi
