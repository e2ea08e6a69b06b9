#include "chip/pci/Id.h"

#include <charconv>

namespace Pci {
namespace {

/// One hexadecimal digit, or two.
U8 readHexByte(Nubo::CharRange& text) {
  const auto digits = text.rest().substr(0, 2);
  U8 value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (result.ec != std::errc()) {
    Nubo::RangeException::throwException(fmt::format("Bad hex char: '{}'", text.rest()));
  }
  text.advance(static_cast<std::size_t>(result.ptr - digits.data()));
  return value;
}

}  // namespace

Nubo::String valueToStrep(DevFn devFn) {
  return fmt::format("{:02x}.{:x}", devFn.dev(), devFn.fn());
}

void sequenceToValue(Nubo::CharRange& text, DevFn& devFn) {
  const U5 dev = readHexByte(text);
  text.expect(".");
  devFn = DevFn::devFn(dev, readHexByte(text));
}

Nubo::String valueToStrep(Id id) { return fmt::format("{:02x}:{}", id.bus(), id.devFn()); }

void sequenceToValue(Nubo::CharRange& text, Id& id) {
  const U8 bus = readHexByte(text);
  text.expect(":");
  id = Id::fromDevFn(bus, DevFn(text));
}

}  // namespace Pci
