// The access control services capability: which peer-to-peer traffic a port lets through.
#pragma once

#include "chip/pci/Capability.h"

namespace Pci::Cap {

class ACS : public ExtCap {
  /// The services have the same bit in the register that offers them and the one that enables them.
  template <class Derived>
  struct Services : Nubo::Register<Derived, U16> {
   protected:
    using Nubo::Register<Derived, U16>::value_;

   public:
    using Nubo::Register<Derived, U16>::Register;
    NUBO_BIT(srcValid, 0);
    NUBO_BIT(transBlk, 1);
    NUBO_BIT(p2pReqRedir, 2);
    NUBO_BIT(p2pCplRedir, 3);
    NUBO_BIT(upstreamFwd, 4);
    NUBO_BIT(p2pEgressCtl, 5);
    NUBO_BIT(dirTransP2P, 6);
  };

 public:
  struct Cap : Services<Cap> {
    using Services::Services;
    NUBO_BITS(egressCtlBits, 15, 8, U8);
  };
  struct Ctl : Services<Ctl> {
    using Services::Services;
  };
  struct EgressCtl : Nubo::Register<EgressCtl, U32> {
    using Register::Register;
  };

  using ExtCap::ExtCap;
  NUBO_CREATOR(ACS);

  CHIP_REG(cap, 0x04, Cap);
  CHIP_REG_RW(ctl, 0x06, Ctl);
  CHIP_REG_ARRAY_RW(egressCtl, U8, 0x08, 4, EgressCtl);
};

Nubo::Ptr<ACS> aCSFactory(const Nubo::Ptr<Header>& config, U12 offset);

}  // namespace Pci::Cap
