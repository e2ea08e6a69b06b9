// The input and output buffers of a command, as a request sees them: registers of the switch, or
// the messages of its socket.
#pragma once

#include "platform/runtime/Node.h"

namespace Microsemi::MRPC {

class Regs : public Nubo::Node {
 public:
  static constexpr U32 bufferSize = 1024;

  /// What every access must satisfy; one that does not stops the process.
  static constexpr bool inBounds(U32 offset, U32 size) {
    return offset < bufferSize && size <= bufferSize - offset;
  }

  const Nubo::String& name() const { return name_; }

  virtual void writeInput(const void* source, U32 offset, U32 size) = 0;
  virtual void readOutput(void* destination, U32 offset, U32 size) const = 0;

 protected:
  explicit Regs(Nubo::String name) : name_(std::move(name)) {}

 private:
  Nubo::String name_;
};

}  // namespace Microsemi::MRPC
