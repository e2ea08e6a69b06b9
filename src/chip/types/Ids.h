// The small numbers by which the switch names its partitions, ports and functions. Each is checked
// where it enters the system, so that none can index a register block out of range.
#pragma once

#include "platform/runtime/Value.h"

namespace Microsemi {

/// A number from 0 to Max, or -1 (also the default) for none.
template <class Derived, S8 Max>
struct SignedId : Nubo::Bounded<Derived, S8, -1, Max> {
  using Nubo::Bounded<Derived, S8, -1, Max>::Bounded;
  static constexpr S8 undef = -1;
  static constexpr S8 min = 0;
  static constexpr S8 max = Max;

  constexpr bool isValid() const { return this->value() != undef; }
  constexpr U32 hash() const { return static_cast<U32>(S32{this->value()}); }

  static Nubo::String rangeText() { return Nubo::rangeText(Derived::typeName, "undef"); }
};

struct StackId : SignedId<StackId, 5> {
  using SignedId::SignedId;
  static constexpr auto typeName = "Microsemi::StackId";
};

struct PhyPortId : SignedId<PhyPortId, 47> {
  using SignedId::SignedId;
  static constexpr auto typeName = "Microsemi::PhyPortId";
};

struct PartId : SignedId<PartId, 47> {
  using SignedId::SignedId;
  static constexpr auto typeName = "Microsemi::PartId";
};

/// Within a partition; 0 is its upstream port.
struct LogPortId : SignedId<LogPortId, 32> {
  using SignedId::SignedId;
  static constexpr auto typeName = "Microsemi::LogPortId";
};

/// A port function instance. Every byte is one.
struct PffInstId : Nubo::Register<PffInstId, U8> {
  using Register::Register;
  static constexpr U8 undef = 255;
  static constexpr U8 min = 0;
  static constexpr U8 max = 254;

  constexpr PffInstId() : Register(undef) {}
  constexpr bool isValid() const { return value() != undef; }
};

}  // namespace Microsemi
