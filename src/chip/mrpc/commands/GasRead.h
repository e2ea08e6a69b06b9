// The command by which the firmware copies a range of the global address space to its output.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"

namespace Microsemi::MRPC {

class GasReadRequest : public Request {
 public:
  GasReadRequest(U32 offset, U32 byteCount)
      : Request(Command::MRPC_GAS_READ), offset_(offset), byteCount_(byteCount) {}
  NUBO_CREATOR(GasReadRequest);

  MRPC_FIELD(U32, offset);
  MRPC_FIELD(U32, byteCount);
  /// Every output that is parsed is appended.
  MRPC_SEQUENCE(U8, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<GasReadRequest> gasReadRequestFactory(U32 offset, U32 byteCount);

}  // namespace Microsemi::MRPC
