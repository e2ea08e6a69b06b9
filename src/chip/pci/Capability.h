// The capabilities of a configuration space. Their lists are never walked: the switch has each
// capability at a fixed offset, and the caller says which.
#pragma once

#include "chip/pci/Header.h"

namespace Pci {

class CapBase : public ConfigView {
 public:
  CapBase(const Nubo::Ptr<Header>& config, U12 offset)
      : ConfigView(config ? config->hamImpl() : nullptr, offset), config_(config) {}

  const Nubo::Ptr<Header>& config() const { return config_; }
  using ConfigView::offset;

 private:
  Nubo::Ptr<Header> config_;
};

class Capability : public CapBase {
 public:
  NUBO_NESTED_ENUM(Id, U8, (Express, 0x10));

  struct CapList : Nubo::Register<CapList, U16> {
    using Register::Register;
    NUBO_BITS(id, 7, 0, Id);
    NUBO_BITS(next, 15, 8, U8);
  };

  using CapBase::CapBase;

  CHIP_REG(capList, 0x00, CapList);
  CHIP_REG(capId, 0x00, Id);
};

class ExtCap : public CapBase {
 public:
  NUBO_NESTED_ENUM(Id, U16, (ACS, 0x0D));

  struct Header : Nubo::Register<Header, U32> {
    using Register::Register;
    NUBO_BITS(id, 15, 0, Id);
    NUBO_BITS(version, 19, 16, U4);
    NUBO_BITS(next, 31, 20, U12);
  };

  using CapBase::CapBase;

  CHIP_REG(capHdr, 0x00, Header);
  CHIP_REG(capId, 0x00, Id);
};

}  // namespace Pci
