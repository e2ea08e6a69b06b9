#include "platform/runtime/Enum.h"

#include <algorithm>

namespace Oxel {

const Enumerator* EnumType::find(S64 value) const {
  const auto found = std::ranges::find(enumerators_, value, &Enumerator::value);
  return found == enumerators_.end() ? nullptr : &*found;
}

const Enumerator* EnumType::find(std::string_view name) const {
  const auto found = std::ranges::find(enumerators_, name, &Enumerator::name);
  return found == enumerators_.end() ? nullptr : &*found;
}

Nubo::String EnumType::text(S64 value) const {
  const auto* enumerator = find(value);
  return enumerator != nullptr ? Nubo::String(enumerator->name) : std::to_string(value);
}

S64 EnumType::read(Nubo::CharRange& text) const {
  const auto name = text.token();
  if (const auto* enumerator = find(name)) return enumerator->value;

  Nubo::String names;
  for (const auto& enumerator : enumerators_) {
    names.append(names.empty() ? "" : ", ").append(enumerator.name);
  }
  throw Nubo::RangeException(fmt::format("'{}' is not one of {}", name, names));
}

}  // namespace Oxel
