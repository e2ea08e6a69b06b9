#include "chip/pci/Header.h"

namespace Pci {

Nubo::Ptr<Header> Header::getType(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  switch (HeaderIs(hamImpl)->headerType()) {
    case HeaderType::Normal: return Hdr::Type0::Type0Is(hamImpl);
    case HeaderType::Bridge: return Hdr::Type1::Type1Is(hamImpl);
    default: return nullptr;
  }
}

Nubo::Ptr<Header> headerFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return Header::HeaderIs(hamImpl);
}

namespace Hdr {

Nubo::Ptr<Type0> Type0::check(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return Nubo::as<Type0>(getType(hamImpl));
}

Nubo::Ptr<Type1> Type1::check(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return Nubo::as<Type1>(getType(hamImpl));
}

Nubo::Ptr<Type0> type0Factory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return Type0::Type0Is(hamImpl);
}

Nubo::Ptr<Type1> type1Factory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return Type1::Type1Is(hamImpl);
}

}  // namespace Hdr
}  // namespace Pci
