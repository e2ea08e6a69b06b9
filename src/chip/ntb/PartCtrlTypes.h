// The values of a partition-control block's registers. Name them through PartCtrl, which inherits
// them: PartCtrl::BarSetup.
#pragma once

#include "chip/pci/Id.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Enum.h"
#include "platform/runtime/Record.h"

/// A field that can hold numbers which its type refuses. `nameRaw()` yields them all.
#define NTB_CHECKED_BITS(word, name, high, low, Type)                                          \
  constexpr U64 name##Raw() const { return ::Nubo::BitField<U64, high, low, U64>::get(word); } \
  NUBO_BITS_OF(word, name, high, low, Type)

namespace Microsemi::NTB {

struct PartCtrlTypes {
  template <class Derived>
  struct TableIdx : Nubo::Bounded<Derived, U16, 0, 511> {
    using Nubo::Bounded<Derived, U16, 0, 511>::Bounded;
    static constexpr U16 min = 0;
    static constexpr U16 max = 511;

    static Nubo::String rangeText() { return Nubo::rangeText(Derived::typeName); }
  };
  struct LutTableIdx : TableIdx<LutTableIdx> {
    using TableIdx::TableIdx;
    static constexpr auto typeName = "Microsemi::NTB::PartCtrl::LutTableIdx";
  };
  struct ReqIdTableIdx : TableIdx<ReqIdTableIdx> {
    using TableIdx::TableIdx;
    static constexpr auto typeName = "Microsemi::NTB::PartCtrl::ReqIdTableIdx";
  };

  /// Addresses, and the sizes of direct windows, count frames of 4 KiB.
  static constexpr unsigned frameShift = 12;

  struct TranslatedBase : Nubo::Register<TranslatedBase, U64> {
    using Register::Register;
    constexpr U64 addr() const { return value_ << frameShift; }
  };

  struct Status : Nubo::Register<Status, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(State, U32, (NotAvailable, 0), (Normal, 1), (Locked, 2), (LockInProgress, 3),
                     (ConfigureInProgress, 4), (ResetInProgress, 5));

    NUBO_BITS(state, 15, 0, State);
    NTB_CHECKED_BITS(value_, lockPartId, 23, 16, PartId);
    NTB_CHECKED_BITS(value_, localPartId, 31, 24, PartId);
  };

  struct Op : Nubo::Register<Op, U16> {
    using Register::Register;
    NUBO_NESTED_ENUM(Code, U16, (Nop, 0), (Lock, 1), (Configure, 2), (Reset, 3));

    constexpr Op() = default;
    constexpr Op(Code code) : Register(static_cast<U16>(code)) {}
    NUBO_BITS(code, 15, 0, Code);
  };

  struct Ctrl : Nubo::Register<Ctrl, U32> {
    using Register::Register;
    NUBO_BIT(idProtDisable, 0);
    NUBO_BIT(reqNoSnoop, 2);
    NUBO_BIT(addrTypeProc, 3);
  };

  struct BarSetupInfo : Nubo::Register<BarSetupInfo, U32> {
    using Register::Register;
    NUBO_BITS(barSetupCount, 15, 0, U16);
    NUBO_BITS(barSetupOffset, 31, 16, U16);
  };

  struct BarSetupErrorInfo : Nubo::Register<BarSetupErrorInfo, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(BarSetupError, U32, (NoError, 0), (LutWinInvalidLut, 1),
                     (LutWinInvalidTranslationPosition, 2), (LutWinExceedsBarSize, 3),
                     (DirWinInvalidDestinationPartition, 4), (DirWinExceedsBarSize, 5),
                     (DirWinInvalidSize, 6), (DirWinInvalidXlatPosFafo, 7));

    NUBO_BITS(barSetupIdx, 15, 0, U16);
    NUBO_BITS(barSetupError, 31, 16, BarSetupError);
  };

  struct LutTableInfo : Nubo::Register<LutTableInfo, U32> {
    using Register::Register;
    NUBO_BITS(lutTableCount, 15, 0, U16);
    NUBO_BITS(lutTableOffset, 31, 16, U16);
  };

  struct LutTableErrorInfo : Nubo::Register<LutTableErrorInfo, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(LutTableError, U32, (NoError, 0), (InvalidDestinationPartition, 1));

    NTB_CHECKED_BITS(value_, lutTableIdx, 15, 0, LutTableIdx);
    NUBO_BITS(lutTableError, 31, 16, LutTableError);
  };

  struct ReqIdTableInfo : Nubo::Register<ReqIdTableInfo, U32> {
    using Register::Register;
    NUBO_BITS(reqIdTableCount, 15, 0, U16);
    NUBO_BITS(reqIdTableOffset, 31, 16, U16);
  };

  struct ReqIdTableErrorInfo : Nubo::Register<ReqIdTableErrorInfo, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(ReqIdTableError, U32, (NoError, 0), (EntryInvalid, 1), (OutOfResources, 2));

    NTB_CHECKED_BITS(value_, reqIdTableIdx, 15, 0, ReqIdTableIdx);
    NUBO_BITS(reqIdTableError, 31, 16, ReqIdTableError);
  };

  /// How one BAR of the NT endpoint is translated: through the look-up table, directly, or both.
  struct BarSetup {
    NUBO_NESTED_ENUM(BarType, U32, (BarType32, 0), (Reserved1, 1), (BarType64, 2), (Reserved3, 3));

    /// The lowest address bit that is translated; 0 in an entry that has been cleared.
    struct XlatPos : Nubo::Scalar<XlatPos, U8> {
      static constexpr U8 min = 12;
      static constexpr U8 max = 63;

      constexpr XlatPos() : Scalar(0) {}
      explicit XlatPos(S64 value) : XlatPos() { valueIs(value); }
      explicit XlatPos(Nubo::CharRange& text) : XlatPos(readRaw(text)) {}

      static constexpr bool accepts(S64 value) {
        return value == 0 || (value >= min && value <= max);
      }
      void valueIs(S64 value);
      constexpr U64 frameSize() const { return U64{1} << value_; }
    };

    /// One less than the number of frames.
    struct LutFrameCount : Nubo::Bounded<LutFrameCount, U32, 0, 0xFFFFF> {
      using Bounded::Bounded;
      constexpr U64 windowSize(XlatPos position) const {
        return (U64{value_} + 1) << position.value();
      }
      static Nubo::String rangeText();
    };

    struct DirFrameCount : Nubo::Bounded<DirFrameCount, U32, 0, 0xFFFFF> {
      using Bounded::Bounded;
      constexpr U32 windowSize() const { return value_ << frameShift; }
      static Nubo::String rangeText();
    };

    U32 dw0 = 0;
    U32 dw1 = 0;
    U64 qw2 = 0;
    NUBO_RECORD(BarSetup, dw0, dw1, qw2);

    NUBO_BITS_OF(dw0, valid, 0, 0, bool);
    NUBO_BITS_OF(dw0, barType, 2, 1, BarType);
    NUBO_BITS_OF(dw0, prefetchable, 3, 3, bool);
    NUBO_BITS_OF(dw0, dirWinEnable, 4, 4, bool);
    NUBO_BITS_OF(dw0, lutWinEnable, 5, 5, bool);
    NTB_CHECKED_BITS(dw0, lutWinXlatPos, 13, 8, XlatPos);
    NUBO_BITS_OF(dw0, lutWinCount, 22, 14, LutFrameCount);
    NUBO_BITS_OF(dw0, lutWinLutBase, 31, 23, LutTableIdx);
    NTB_CHECKED_BITS(dw1, dirWinXlatPos, 5, 0, XlatPos);
    NUBO_BITS_OF(dw1, dirWinSize32, 31, 12, DirFrameCount);
    NTB_CHECKED_BITS(qw2, dirWinDstPartId, 5, 0, PartId);
    NUBO_BITS_OF(qw2, dirWinXlatBase, 63, 12, TranslatedBase);
  };

  struct BarSetupExt : Nubo::Register<BarSetupExt, U32> {
    using Register::Register;
    struct DirFrameCount64 : Nubo::Bounded<DirFrameCount64, U64, 0, (U64{1} << 52) - 1> {
      using Bounded::Bounded;
      constexpr U64 windowSize() const { return value_ << frameShift; }
      static Nubo::String rangeText();
    };

    NUBO_BITS(dw0, 31, 0, U32);
    NUBO_BITS(dirWinSizeHi, 31, 0, U32);

    /// The whole frame count, of which BarSetup holds the low 20 bits.
    DirFrameCount64 dirWinSize64(BarSetup::DirFrameCount low) const {
      return DirFrameCount64(U64{dirWinSizeHi()} << 20 | low.value());
    }
  };

  struct ReqIdTableEntry : Nubo::Register<ReqIdTableEntry, U32> {
    using Register::Register;
    NUBO_BIT(enable, 0);
    NUBO_BITS(proxyFn, 8, 1, Pci::DevFn);
    NUBO_BIT(cplNoSnoop, 9);
    NUBO_BIT(reqNoSnoop, 10);
    NUBO_BIT(addrTypeProc, 11);
    NUBO_BITS(reqId, 31, 16, Pci::Id);
  };

  struct LutTableEntry : Nubo::Register<LutTableEntry, U64> {
    using Register::Register;
    NUBO_BIT(enable, 0);
    NTB_CHECKED_BITS(value_, dstPartId, 6, 1, PartId);
    NUBO_BITS(xlatBase, 63, 12, TranslatedBase);
  };
};

}  // namespace Microsemi::NTB

#undef NTB_CHECKED_BITS
