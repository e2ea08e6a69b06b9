// The driver of the process that owns a switch. It runs each request on the mailbox registers and
// polls for the end at growing intervals. A command starts from the event loop, never in rqEnq.
//
// The firmware cannot be made to give a command up. One that times out therefore stays in flight,
// and the requests behind it wait for it.
#pragma once

#include "chip/mrpc/Driver.h"
#include "chip/mrpc/MmioRegs.h"
#include "platform/loop/Clock.h"

namespace Microsemi::MRPC {

class MmioDriver : public Driver {
 public:
  explicit MmioDriver(const Nubo::Ptr<Fru::HamImpl>& hamImpl);
  NUBO_CREATOR(MmioDriver);

  static constexpr Nubo::Duration timeout() { return 10.0; }
  static constexpr Nubo::Duration pollMin() { return 0.001; }
  static constexpr Nubo::Duration pollMax() { return 5.0; }

  const Nubo::Ptr<Fru::HamImpl>& hamImpl() const { return regs_->hamImpl(); }
  const Nubo::Ptr<MmioRegs>& regs() const { return regs_; }
  /// The request in flight; null when there is none.
  const Nubo::Ptr<Request>& pending() const { return pending_; }

  /// The start of the current command, or of the wait for a busy firmware; 0 when there is neither.
  Seconds since() const { return since_; }
  bool timedOut() const;
  /// The time of the next poll by the back-off alone.
  Seconds backOff() const;

 private:
  /// The time of the next poll of a command that is still running: the back-off, but no later than
  /// just after the command times out.
  Seconds nextPoll() const;
  const Nubo::String& name() const { return regs_->name(); }

  void handleRq(U32 index) override;
  void handleClk();
  void run();
  void awaitFirmware();
  /// Returns the status register after the command write; `status` if the request was refused.
  Status start(const Nubo::Ptr<Request>& request, Status status);
  /// Tells the pending request what `status` means for it. Returns whether its command has ended.
  bool poll(Status status);
  Status runningStatus() const;

  Nubo::Ptr<MmioRegs> regs_;
  Oxel::Timer clock_{this, &MmioDriver::handleClk};
  Nubo::Ptr<Request> pending_;
  Seconds since_ = 0.0;
};

Nubo::Ptr<MmioDriver> mmioDriverFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl);

}  // namespace Microsemi::MRPC
