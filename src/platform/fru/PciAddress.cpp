#include "platform/fru/PciAddress.h"

#include <charconv>

namespace Inventory {
namespace {

template <class T>
bool readHex(Nubo::CharRange& text, T& value) {
  const auto rest = text.rest();
  const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
  text.advance(static_cast<std::size_t>(result.ptr - rest.data()));
  return result.ec == std::errc();
}

}  // namespace

Nubo::String valueToStrep(const PciAddress& address) {
  return fmt::format("{:04x}:{:02x}:{:02x}.{:01x}", address.domain, address.bus, address.device,
                     address.function);
}

void sequenceToValue(Nubo::CharRange& text, PciAddress& address) {
  const auto whole = text.rest();
  if (!(readHex(text, address.domain) && text.skip(":") && readHex(text, address.bus) &&
        text.skip(":") && readHex(text, address.device) && text.skip(".") &&
        readHex(text, address.function))) {
    throw Nubo::RangeException(fmt::format("'{}' is not a PCI address like 0000:03:00.1", whole));
  }
}

std::ostream& operator<<(std::ostream& stream, const PciAddress& address) {
  return Nubo::print(stream, valueToStrep(address));
}

}  // namespace Inventory
