// One firmware command, with its input, its output and its outcome. It lives as long as the
// requester or a driver holds it; only a driver calls writeInput and readOutput.
#pragma once

#include "chip/mrpc/Command.h"
#include "chip/mrpc/Completion.h"
#include "chip/mrpc/Regs.h"

namespace Microsemi::MRPC {

class Request : public Nubo::Node {
 public:
  explicit Request(Command command = Command::MRPC_INVALID) : command_(command) {}

  const Nubo::Ptr<Completion>& completion() const { return completion_; }
  Command command() const { return command_; }

  virtual void writeInput(const Nubo::Ptr<Regs>& /*regs*/) const {}

  /// Parses the output of a command that succeeded; false rejects it. No output, whatever its
  /// bytes, makes it throw.
  bool readOutput(const Nubo::Ptr<const Regs>& regs);

 protected:
  /// May raise the range error of a value that it builds from the output: that rejects it too.
  virtual bool parseOutput(const Regs& /*regs*/) { return true; }

 private:
  Nubo::Ptr<Completion> completion_ = Nubo::make<Completion>();
  Command command_;
};

}  // namespace Microsemi::MRPC
