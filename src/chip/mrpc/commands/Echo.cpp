#include "chip/mrpc/commands/Echo.h"

#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {

void EchoRequest::writeInput(const Nubo::Ptr<Regs>& regs) const { writeFields(*regs, input_); }

bool EchoRequest::parseOutput(const Regs& regs) {
  output_ = OutputReader(regs).read<U32>();
  return true;
}

Nubo::Ptr<EchoRequest> echoRequestFactory(U32 input) { return Nubo::make<EchoRequest>(input); }

}  // namespace Microsemi::MRPC
