// The header of a PCI function's configuration space: the part common to all functions, and those
// of endpoints (type 0) and bridges (type 1).
#pragma once

#include "chip/pci/ConfigView.h"
#include "platform/runtime/Enum.h"

namespace Pci {

NUBO_ENUM(HeaderType, U8, (Normal, 0), (Bridge, 1), (CardBus, 2));

class Header : public ConfigView {
 public:
  struct Command : Nubo::Register<Command, U16> {
    using Register::Register;
    NUBO_BIT(io, 0);
    NUBO_BIT(mem, 1);
    NUBO_BIT(busMaster, 2);
    NUBO_BIT(specCycle, 3);
    NUBO_BIT(memWrInv, 4);
    NUBO_BIT(vgaSnoop, 5);
    NUBO_BIT(parErr, 6);
    NUBO_BIT(stepping, 7);
    NUBO_BIT(sErr, 8);
    NUBO_BIT(fastB2B, 9);
    NUBO_BIT(disINTx, 10);
  };

  struct Status : Nubo::Register<Status, U16> {
    using Register::Register;
    NUBO_NESTED_ENUM(DevSel, U8, (Fast, 0), (Medium, 1), (Slow, 2));

    NUBO_BIT(immReady, 0);
    NUBO_BIT(interrupt, 3);
    NUBO_BIT(capList, 4);
    NUBO_BIT(sup66MHz, 5);
    NUBO_BIT(udf, 6);
    NUBO_BIT(fastB2B, 7);
    NUBO_BIT(parErr, 8);
    NUBO_BITS(devSel, 10, 9, DevSel);
    NUBO_BIT(sigTargetAbort, 11);
    constexpr bool recTargetAbort() const { return (value_ & 1U << 12) != 0; }
    NUBO_BIT(recMasterAbort, 13);
    constexpr bool sigSystemAbort() const { return (value_ & 1U << 14) != 0; }
  };

  struct ClsRev : Nubo::Register<ClsRev, U32> {
    using Register::Register;
    struct ClassCode : Nubo::Register<ClassCode, U32> {
      using Register::Register;
      NUBO_BITS(prog, 7, 0, U8);
      NUBO_BITS(device, 23, 8, U16);
    };

    NUBO_BITS(rev, 7, 0, U8);
    NUBO_BITS(cls, 31, 8, ClassCode);
  };

  struct HeaderInfo : Nubo::Register<HeaderInfo, U8> {
    using Register::Register;
    NUBO_BITS(headerType, 6, 0, HeaderType);
    NUBO_BIT(mf, 7);
  };

  explicit Header(Nubo::Ptr<Fru::HamImpl> hamImpl) : ConfigView(std::move(hamImpl), 0) {}
  NUBO_CREATOR(Header);

  /// A Hdr::Type0 or a Hdr::Type1, as the function says; null for any other type.
  static Nubo::Ptr<Header> getType(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

  CHIP_REG(vendor, 0x00, U16);
  CHIP_REG(device, 0x02, U16);
  CHIP_REG_RW(command, 0x04, Command);
  CHIP_REG(status, 0x06, Status);
  CHIP_REG(clsRev, 0x08, ClsRev);
  CHIP_REG(headerInfo, 0x0E, HeaderInfo);
  CHIP_REG(capList, 0x34, U8);

  HeaderType headerType() const { return headerInfo().headerType(); }
};

Nubo::Ptr<Header> headerFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

namespace Hdr {

class Type0 : public Header {
 public:
  using Header::Header;
  NUBO_CREATOR(Type0);

  /// Null unless the function is an endpoint.
  static Nubo::Ptr<Type0> check(const Nubo::Ptr<Fru::HamImpl>& hamImpl);
};

class Type1 : public Header {
 public:
  using Header::Header;
  NUBO_CREATOR(Type1);

  /// Null unless the function is a bridge.
  static Nubo::Ptr<Type1> check(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

  CHIP_REG(primaryBus, 0x18, U8);
  CHIP_REG(secondaryBus, 0x19, U8);
  CHIP_REG(subordinateBus, 0x1A, U8);
  CHIP_REG(secondaryLatTimer, 0x1B, U8);
};

Nubo::Ptr<Type0> type0Factory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);
Nubo::Ptr<Type1> type1Factory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Hdr
}  // namespace Pci
