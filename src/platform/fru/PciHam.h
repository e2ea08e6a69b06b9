// Register windows on the BARs of PCI functions, mapped from sysfs unless another provider has
// been put in its place. The access object stays usable after the window object has gone.
#pragma once

#include <functional>

#include "platform/fru/HamImpl.h"
#include "platform/fru/PciAddress.h"

namespace Fru {

class Ham : public Nubo::Node {
 public:
  /// Never null.
  const Nubo::Ptr<HamImpl>& hamImpl() const { return hamImpl_; }

 protected:
  explicit Ham(Nubo::Ptr<HamImpl> hamImpl) : hamImpl_(std::move(hamImpl)) {}

 private:
  Nubo::Ptr<HamImpl> hamImpl_;
};

/// `size` bytes from `offset` of the BAR that `resource` names ("resource0" to "resource5").
struct PciWindow {
  Nubo::String name;
  U32 offset = 0;
  U32 size = 0;
  Nubo::String resource;
  Inventory::PciAddress address;
};

class PciHam : public Ham {
 public:
  /// The function is found by its address alone; its device name, driver, id and hot-plug flag
  /// only describe it.
  PciHam(const Nubo::String& name, U32 offset, U32 size, const Nubo::String& resource,
         const Nubo::String& pciDeviceName, const Nubo::String& driver,
         Inventory::PciAddress address, Inventory::PciId id, bool hotPlug);
};

/// Who makes the access objects of new windows; when empty, sysfs does.
void windowProviderIs(std::function<Nubo::Ptr<HamImpl>(const PciWindow&)> provider);

}  // namespace Fru
