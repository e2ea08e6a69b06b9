// The configuration block of one partition: its state, its port functions and its events.
#pragma once

#include "chip/gas/RegsBase.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Enum.h"
#include "platform/runtime/Record.h"

namespace Microsemi::GAS {

class PartCfg : public RegsBase {
 public:
  struct PartStatus : Nubo::Register<PartStatus, U32> {
    using Register::Register;
    NUBO_BIT(isActive, 0);
  };

  struct ResetState : Nubo::Register<ResetState, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(State, U32, (Uninitialized, 0), (Active, 1), (FundamentalResetPscNotify, 2),
                     (FundamentalResetPtdNotify, 3), (FundamentalResetCleanupTlpDone, 4),
                     (HotResetPSCNotify, 5), (HotResetPTDNotify, 6), (HotResetCleanupTlpDone, 7),
                     (UspSecondBusResetPscNotify, 8));
    NUBO_BITS(state, 31, 0, State);
  };

  struct UspPortMode : Nubo::Register<UspPortMode, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(Mode, U32, (P2POnly, 0), (P2PWithMEP, 1), (P2PWithNtEP, 2), (NTEpOnly, 3));
    NUBO_BITS(mode, 31, 0, Mode);
  };

  struct PffInst : Nubo::Register<PffInst, U32> {
    using Register::Register;
    // Only the low byte carries the id; the upper 24 bits are left out.
    NUBO_BITS(id, 7, 0, PffInstId);
  };

  struct PartEvents : Nubo::Register<PartEvents, U32> {
    using Register::Register;
    // The values are masks, not bit numbers, so one register value can hold several events: 5 is
    // PartitionHotReset together with MrpcCompletionAsync.
    NUBO_NESTED_ENUM(Event, U32, (PartitionHotReset, 1), (MrpcCompletion, 2),
                     (MrpcCompletionAsync, 4), (DynamicPartitioningBindingCommandFinish, 8));
    // For a value of 5, has(MrpcCompletion) tests 5 & 2 = 0 and is false. Each event must stay a
    // single bit, or has() would be true when just a part of it is set.
    constexpr bool has(Event event) const { return (value_ & static_cast<U32>(event)) != 0; }
  };

  struct EventHeader : Nubo::Register<EventHeader, U32> {
    using Register::Register;
    NUBO_BIT(hasEvent, 0);
    NUBO_BIT(loggedInFwEvtLog, 1);
    NUBO_BIT(printedToConsole, 2);
    NUBO_BIT(reportedToHost, 3);
    // Bit 4 belongs to no field. A header of 0x61 has hasEvent set and an eventCount of 0x61 >> 5
    // = 3.
    NUBO_BITS(eventCount, 12, 5, U8);
  };

  struct PartHotResetData : Nubo::Register<PartHotResetData, U32> {
    using Register::Register;
    NUBO_NESTED_ENUM(Reset, U8, (HotReset, 0), (FundamentalReset, 1));
    NUBO_BITS(reset, 0, 0, Reset);
  };

  struct MrpcCplData : Nubo::Register<MrpcCplData, U32> {
    using Register::Register;
    NUBO_BITS(command, 15, 0, U16);
  };

  // A plain copy of the five words and not a view, so it keeps what was read when the registers
  // change later.
  struct PartBindingCplData {
    U64 qw0 = 0;
    U64 qw1 = 0;
    U64 qw2 = 0;
    U64 qw3 = 0;
    U64 qw4 = 0;
    NUBO_RECORD(PartBindingCplData, qw0, qw1, qw2, qw3, qw4);
  };

  using RegsBase::RegsBase;
  NUBO_CREATOR(PartCfg);

  CHIP_REG(partStatus, 0x000, PartStatus);
  CHIP_REG(resetState, 0x004, ResetState);
  CHIP_REG(logPortCount, 0x008, U32);
  CHIP_REG(uspPortMode, 0x00C, UspPortMode);
  CHIP_REG(uspPffInst, 0x010, PffInst);
  CHIP_REG(vepPffInst, 0x014, PffInst);
  // Entries are four bytes apart, so index 3 is at 0x018 + 4 * 3 = 0x024. Index 57 is the last
  // before vepMsiVectorNo; 58 would land on it at 0x100.
  CHIP_REG_ARRAY(dspPffInst, U8, 0x018, 4, PffInst);
  CHIP_REG(vepMsiVectorNo, 0x100, U16);
  CHIP_REG(uspMsiVectorNo, 0x102, U16);
  CHIP_REG(logPortEvents, 0x104, U64);  // One access, although it is not aligned.
  CHIP_REG(partEvents, 0x114, PartEvents);
  // From here the event headers follow each other at steps of 0x18, at 0x124, 0x13C, 0x154 and
  // 0x16C, each with its data four bytes further on.
  CHIP_REG(partHotResetHdr, 0x124, EventHeader);
  CHIP_REG(partHotResetData, 0x128, PartHotResetData);
  CHIP_REG(mrpcCplHdr, 0x13C, EventHeader);
  CHIP_REG(mrpcCplData, 0x140, MrpcCplData);
  CHIP_REG(mrpcAsyncCplHdr, 0x154, EventHeader);
  CHIP_REG(mrpcAsyncCplData, 0x158, MrpcCplData);
  CHIP_REG(partBindingCplHdr, 0x16C, EventHeader);

  /// Reads the last word first.
  PartBindingCplData partBindingCplData() const;

  // These ids can go straight to MEP::brCsr and MEP::vepCsr, which return null for an undefined
  // one.
  PffInstId uspPffInstId() const { return uspPffInst().id(); }
  PffInstId vepPffInstId() const { return vepPffInst().id(); }
  PffInstId dspPffInstId(U8 index) const { return dspPffInst(index).id(); }
};

Nubo::Ptr<PartCfg> partCfgFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Microsemi::GAS
