// The command that sends a word and gets it back, to see that the channel is alive.
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"

namespace Microsemi::MRPC {

class EchoRequest : public Request {
 public:
  explicit EchoRequest(U32 input) : Request(Command::MRPC_ECHO), input_(input) {}
  NUBO_CREATOR(EchoRequest);

  MRPC_FIELD(U32, input);
  /// Whatever came back; comparing it with the input is up to the requester.
  MRPC_FIELD(U32, output);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

Nubo::Ptr<EchoRequest> echoRequestFactory(U32 input);

}  // namespace Microsemi::MRPC
