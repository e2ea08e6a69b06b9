#include "chip/pci/ACS.h"
#include "chip/pci/AER.h"
#include "chip/pci/Express.h"

namespace Pci::Cap {

AER::TLPHdr AER::hdrLog() const {
  TLPHdr header;
  header.dw3 = read<U32>(0x28);
  header.dw2 = read<U32>(0x24);
  header.dw1 = read<U32>(0x20);
  header.dw0 = read<U32>(0x1C);
  return header;
}

Nubo::Ptr<Express> expressFactory(const Nubo::Ptr<Header>& config, U12 offset) {
  return Express::ExpressIs(config, offset);
}

Nubo::Ptr<ACS> aCSFactory(const Nubo::Ptr<Header>& config, U12 offset) {
  return ACS::ACSIs(config, offset);
}

Nubo::Ptr<AER> aERFactory(const Nubo::Ptr<Header>& config, U12 offset) {
  return AER::AERIs(config, offset);
}

}  // namespace Pci::Cap
