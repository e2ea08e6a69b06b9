// The commands that make a port report a PCIe error of the caller's choice.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "chip/types/Ids.h"

namespace Microsemi::MRPC::AerInject {

NUBO_ENUM(ErrorType, U8, (uncorr, 0), (corr, 1));

// An error is the number of its bit in the AER status register of its type.

NUBO_ENUM(CorrErrors, U8, (receiverError, 0), (badTlp, 6), (badDllp, 7), (replayNumRollover, 8),
          (replayTimerTimeout, 12), (correctedInternalError, 14), (corrHdrLogOverflow, 15));

NUBO_ENUM(UncorrErrors, U8, (dataLinkProtocolError, 4), (surpriseDown, 5), (poisonedTlp, 12),
          (receiverOverflow, 17), (malformedTlp, 18), (ecrcError, 19), (uncorrInternalError, 22));

NUBO_ENUM(Result, U32, (Success, 0), (InvalParam, 0x64006));

class Request : public MRPC::Request {
 public:
  MRPC_FIELD(PhyPortId, phyPortId);
  MRPC_FIELD(ErrorType, errorType);
  MRPC_FIELD(U8, error);
  /// The TLP header that goes with the error.
  MRPC_MUTABLE_FIELD(U32, hdr0);
  MRPC_MUTABLE_FIELD(U32, hdr1);
  MRPC_MUTABLE_FIELD(U32, hdr2);
  MRPC_MUTABLE_FIELD(U32, hdr3);
  Result result() const { return Result{completion()->result()}; }

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  Request(PhyPortId phyPortId, ErrorType errorType, U8 error)
      : MRPC::Request(Command::MRPC_AER_GENERATOR),
        phyPortId_(phyPortId),
        errorType_(errorType),
        error_(error) {}
};

class CorrErrorRequest : public Request {
 public:
  CorrErrorRequest(PhyPortId phyPortId, CorrErrors corrError)
      : Request(phyPortId, ErrorType::corr, static_cast<U8>(corrError)) {}
  NUBO_CREATOR(CorrErrorRequest);

  CorrErrors corrError() const { return CorrErrors{error()}; }
};

class UncorrErrorRequest : public Request {
 public:
  UncorrErrorRequest(PhyPortId phyPortId, UncorrErrors uncorrError)
      : Request(phyPortId, ErrorType::uncorr, static_cast<U8>(uncorrError)) {}
  NUBO_CREATOR(UncorrErrorRequest);

  UncorrErrors uncorrError() const { return UncorrErrors{error()}; }
};

Nubo::Ptr<CorrErrorRequest> corrErrorRequestFactory(PhyPortId phyPortId, CorrErrors corrError);
Nubo::Ptr<UncorrErrorRequest> uncorrErrorRequestFactory(PhyPortId phyPortId,
                                                        UncorrErrors uncorrError);

}  // namespace Microsemi::MRPC::AerInject
