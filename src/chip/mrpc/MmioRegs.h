// The switch's command mailbox: the first 4096 bytes of its global address space. Every accessor
// reaches the hardware.
#pragma once

#include "chip/mrpc/Regs.h"
#include "platform/fru/HamImpl.h"

namespace Microsemi::MRPC {

class MmioRegs : public Regs {
 public:
  MmioRegs(Nubo::String name, Nubo::Ptr<Fru::HamImpl> hamImpl)
      : Regs(std::move(name)), hamImpl_(std::move(hamImpl)) {}

  const Nubo::Ptr<Fru::HamImpl>& hamImpl() const { return hamImpl_; }

  U32 command() const;
  /// Starts the command.
  void commandIs(U32 command);
  /// All ones without a window, as from a switch that is absent.
  U32 status() const;
  U32 result() const;

  void writeInput(const void* source, U32 offset, U32 size) override;
  void readOutput(void* destination, U32 offset, U32 size) const override;

 private:
  Nubo::Ptr<Fru::HamImpl> hamImpl_;
};

}  // namespace Microsemi::MRPC
