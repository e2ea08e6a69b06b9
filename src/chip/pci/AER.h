// The advanced error reporting capability: the errors that a port has seen, and the header of the
// packet behind the first of them.
#pragma once

#include "chip/pci/Capability.h"
#include "platform/runtime/Record.h"

namespace Pci::Cap {

class AER : public ExtCap {
 public:
  /// Uncorrectable errors.
  struct UE : Nubo::Register<UE, U32> {
    using Register::Register;
    NUBO_BIT(undef, 0);
    NUBO_BIT(dataLinkProtocolError, 4);
    NUBO_BIT(surpriseDown, 5);
    NUBO_BIT(poisonedTlpReceived, 12);
    NUBO_BIT(flowControlProtocolError, 13);
    NUBO_BIT(completionTimeout, 14);
    NUBO_BIT(completerAbort, 15);
    NUBO_BIT(unexpectedCompletion, 16);
    NUBO_BIT(receiverOverflow, 17);
    NUBO_BIT(malformedTlp, 18);
    NUBO_BIT(ecrcErrorStatus, 19);
    NUBO_BIT(unsupportedRequest, 20);
    NUBO_BIT(acsViolationStatus, 21);
    NUBO_BIT(uncorrectableInternalError, 22);
    NUBO_BIT(mcBlockedTlp, 23);
    NUBO_BIT(atomicOpEgressBlocked, 24);
    NUBO_BIT(tlpPrefixBlocked, 25);
    NUBO_BIT(poisonedTlpEgressBlocked, 26);
  };

  /// Correctable errors.
  struct CE : Nubo::Register<CE, U32> {
    using Register::Register;
    NUBO_BIT(receiverError, 0);
    NUBO_BIT(badTlp, 6);
    NUBO_BIT(badDllp, 7);
    NUBO_BIT(replayNumRollover, 8);
    NUBO_BIT(replayTimerTimeout, 12);
    NUBO_BIT(advNonFatalError, 13);
    NUBO_BIT(corInternalError, 14);
    NUBO_BIT(hdrLogOverflow, 15);
  };

  struct CapCtl : Nubo::Register<CapCtl, U32> {
    using Register::Register;
    NUBO_BITS(firstErrorPointer, 4, 0, U5);
    NUBO_BIT(ecrcGenerationCap, 5);
    NUBO_BIT(ecrcGenerationEn, 6);
    NUBO_BIT(ecrcCheckCap, 7);
    NUBO_BIT(ecrcCheckEn, 8);
    NUBO_BIT(multiHdrRecCap, 9);
    NUBO_BIT(multiHdrRecEn, 10);
    NUBO_BIT(tlpPrefixLogPresent, 11);
    NUBO_BIT(cplTimeoPrefixHeaderLogCap, 12);
  };

  struct TLPHdr {
    U32 dw0 = 0;
    U32 dw1 = 0;
    U32 dw2 = 0;
    U32 dw3 = 0;
    NUBO_RECORD(TLPHdr, dw0, dw1, dw2, dw3);
  };

  using ExtCap::ExtCap;
  NUBO_CREATOR(AER);

  CHIP_REG_RW(ueSta, 0x04, UE);
  CHIP_REG_RW(ueMsk, 0x08, UE);
  CHIP_REG_RW(ueSev, 0x0C, UE);
  CHIP_REG_RW(ceSta, 0x10, CE);
  CHIP_REG_RW(ceMsk, 0x14, CE);
  CHIP_REG_RW(capCtl, 0x18, CapCtl);

  /// Reads the last word first.
  TLPHdr hdrLog() const;
};

Nubo::Ptr<AER> aERFactory(const Nubo::Ptr<Header>& config, U12 offset);

}  // namespace Pci::Cap
