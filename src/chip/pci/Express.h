// The PCI Express capability: what kind of port a function is, and the state of its link.
#pragma once

#include "chip/pci/Capability.h"

namespace Pci::Cap {

class Express : public Capability {
 public:
  NUBO_NESTED_ENUM(LinkSpeed, U8, (gen1, 1), (gen2, 2), (gen3, 3), (gen4, 4), (gen5, 5));
  NUBO_NESTED_ENUM(LinkWidth, U8, (x0, 0), (x1, 1), (x2, 2), (x4, 4), (x8, 8), (x12, 12), (x16, 16),
                   (x32, 32));

  struct Flags : Nubo::Register<Flags, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(Type, U8, (Endpoint, 0), (LegacyEp, 1), (RootPort, 4), (UpstreamPort, 5),
                     (DownstreamPort, 6), (PciBridge, 7), (PcieBridge, 8), (RcEp, 9),
                     (RcEvtColl, 10));

    NUBO_BITS(version, 19, 16, U4);
    NUBO_BITS(type, 23, 20, Type);
    NUBO_BIT(slot, 24);
    NUBO_BITS(irq, 29, 25, U5);
  };

  struct DevCap : Nubo::Register<DevCap, U32> {
    using Register::Register;
  };
  struct DevCtl : Nubo::Register<DevCtl, U16> {
    using Register::Register;
  };
  struct DevSta : Nubo::Register<DevSta, U16> {
    using Register::Register;
  };

  struct ASPM : Nubo::Register<ASPM, U8> {
    using Register::Register;
    NUBO_BIT(l0s, 0);
    NUBO_BIT(l1, 1);
  };

  struct LnkCap : Nubo::Register<LnkCap, U32> {
    using Register::Register;
    NUBO_BITS(speed, 3, 0, LinkSpeed);
    NUBO_BITS(width, 9, 4, LinkWidth);
    NUBO_BITS(aspm, 11, 10, ASPM);
    NUBO_BITS(l0sExitLat, 14, 12, U3);
    NUBO_BITS(l1ExitLat, 17, 15, U3);
    NUBO_BIT(clkPm, 18);
    NUBO_BIT(surpriseInt, 19);
    NUBO_BIT(dlllaInt, 20);
    NUBO_BIT(bwInt, 21);
    NUBO_BITS(port, 31, 24, U8);
  };

  struct LnkCtl : Nubo::Register<LnkCtl, U16> {
    using Register::Register;
    NUBO_NESTED_ENUM(RdCplBoundary, U8, (align64, 0), (align128, 1));

    NUBO_BITS(aspm, 1, 0, ASPM);
    NUBO_BITS(rcb, 3, 3, RdCplBoundary);
    NUBO_BIT(linkDisable, 4);
    NUBO_BIT(linkRetrain, 5);
    NUBO_BIT(commonClk, 6);
    NUBO_BIT(extSync, 7);
    NUBO_BIT(clkPm, 8);
    NUBO_BIT(autoWidthDis, 9);
    NUBO_BIT(bwIntEn, 10);
    NUBO_BIT(autoBwIntEn, 11);
  };

  struct LnkSta : Nubo::Register<LnkSta, U16> {
    using Register::Register;
    NUBO_BITS(speed, 3, 0, LinkSpeed);
    NUBO_BITS(width, 9, 4, LinkWidth);
    NUBO_BIT(training, 11);
    NUBO_BIT(clkConf, 12);
    NUBO_BIT(linkActive, 13);
    NUBO_BIT(bwEvt, 14);
    NUBO_BIT(autoBwEvt, 15);
  };

  using Capability::Capability;
  NUBO_CREATOR(Express);

  CHIP_REG(flags, 0x00, Flags);
  CHIP_REG(devCap, 0x04, DevCap);
  CHIP_REG_RW(devCtl, 0x08, DevCtl);
  CHIP_REG(devSta, 0x0A, DevSta);
  CHIP_REG(lnkCap, 0x0C, LnkCap);
  CHIP_REG_RW(lnkCtl, 0x10, LnkCtl);
  CHIP_REG(lnkSta, 0x12, LnkSta);
};

Nubo::Ptr<Express> expressFactory(const Nubo::Ptr<Header>& config, U12 offset);

}  // namespace Pci::Cap
