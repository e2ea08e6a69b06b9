// How PCI numbers the functions of a domain, and the BARs of a function.
#pragma once

#include "platform/runtime/Value.h"

namespace Pci {

/// Prints and parses as "1f.7".
struct DevFn : Nubo::Register<DevFn, U8> {
  using Register::Register;
  NUBO_BITS(dev, 7, 3, U5);
  NUBO_BITS(fn, 2, 0, U3);

  static constexpr DevFn devFn(U5 dev, U3 fn) {
    return DevFn(static_cast<U8>(dev.value() << 3 | fn.value()));
  }
};

Nubo::String valueToStrep(DevFn devFn);
void sequenceToValue(Nubo::CharRange& text, DevFn& devFn);

/// Prints and parses as "0a:00.1".
struct Id : Nubo::Register<Id, U16> {
  using Register::Register;
  NUBO_BITS(bus, 15, 8, U8);
  NUBO_BITS(devFn, 7, 0, DevFn);

  constexpr U5 dev() const { return devFn().dev(); }
  constexpr U3 fn() const { return devFn().fn(); }

  static constexpr Id fromDevFn(U8 bus, DevFn devFn) {
    return Id(static_cast<U16>(bus << 8 | devFn.value()));
  }
  /// Checks the function, then the device.
  static constexpr Id bdf(U8 bus, U32 dev, U32 fn) {
    const U3 checkedFn = fn;
    return fromDevFn(bus, DevFn::devFn(dev, checkedFn));
  }
};

Nubo::String valueToStrep(Id id);
void sequenceToValue(Nubo::CharRange& text, Id& id);

struct BarNo : Nubo::Bounded<BarNo, U8, 0, 5> {
  using Bounded::Bounded;
  static constexpr U8 min = 0;
  static constexpr U8 max = 5;

  static Nubo::String rangeText() { return Nubo::rangeText("Pci::BarNo"); }
};

}  // namespace Pci
