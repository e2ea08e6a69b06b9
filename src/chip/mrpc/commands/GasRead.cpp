#include "chip/mrpc/commands/GasRead.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {

void GasReadRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, offset_, byteCount_);
}

bool GasReadRequest::parseOutput(const Regs& regs) {
  if (byteCount_ > Regs::bufferSize) return false;
  OutputReader reader(regs);
  for (U32 i = 0; i < byteCount_; ++i) outputPush(reader.read<U8>());
  return true;
}

Nubo::Ptr<GasReadRequest> gasReadRequestFactory(U32 offset, U32 byteCount) {
  return Nubo::make<GasReadRequest>(offset, byteCount);
}

}  // namespace Microsemi::MRPC
