#include "chip/mrpc/MmioDriver.h"

#include <algorithm>
#include <boost/core/demangle.hpp>
#include <typeinfo>

#include "chip/mrpc/Trace.h"

namespace Microsemi::MRPC {
namespace {

using enum Status;
using Oxel::System::currentTime;

constexpr U32 maxCommand = 0xFFFF;
constexpr U32 commandFlag = 0x10000;  // Set in every write of the command register.
constexpr auto allOnes = static_cast<Status>(-1);

Status readStatus(const MmioRegs& regs) { return static_cast<Status>(regs.status()); }

bool acceptsCommand(Status status) {
  return status == MRPC_STAT_IDLE || status == MRPC_STAT_DONE || status == MRPC_STAT_ERROR;
}

Nubo::String typeName(const Request& request) {
  return boost::core::demangle(typeid(request).name());
}

}  // namespace

MmioDriver::MmioDriver(const Nubo::Ptr<Fru::HamImpl>& hamImpl)
    : regs_(Nubo::make<MmioRegs>(hamImpl ? hamImpl->name() : "", hamImpl)) {
  clock_.notifierIs(Oxel::ActivityFacility::clock());
}

bool MmioDriver::timedOut() const { return currentTime() > since_ + timeout(); }

Seconds MmioDriver::backOff() const {
  NUBO_ASSERT(since_ > 0.0);
  const Seconds now = currentTime();
  const Nubo::Duration wait = std::clamp((now - since_) * 0.5, pollMin(), pollMax());
  TRACE(7, "{} now {} timeWait {} until {}", name(), now, wait, now + wait);
  return now + wait;
}

// The back-off alone would look again up to 5 s after the time-out, and the requester would hear of
// it that much later.
Seconds MmioDriver::nextPoll() const {
  const Seconds poll = backOff();
  return timedOut() ? poll : std::min(poll, since_ + timeout() + pollMin());
}

void MmioDriver::handleRq(U32 index) {
  if (!rqHas(index)) return;
  TRACE(7, "{} idx {} req {} rqs {} pending {}", name(), index, fmt::ptr(rq(index).get()), rqs(),
        fmt::ptr(pending_.get()));
  if (!pending_ && rqs() == 1) clock_.armIn(0);
}

void MmioDriver::handleClk() {
  TRACE(7, "{} rqs {} pending {}", name(), rqs(), fmt::ptr(pending_.get()));
  if (pending_ || rqs() != 0) {
    run();
  } else {
    since_ = 0.0;  // The requests that were waiting have been withdrawn.
  }
}

void MmioDriver::run() {
  Status status = readStatus(*regs_);
  for (unsigned started = 0;; ++started) {
    if (pending_) {
      if (!poll(status)) return clock_.timeMinIs(nextPoll());
      pending_.reset();
    }

    TRACE(7, "{} idle since {:f} ({:.3f}s) status {:#x} ({})", name(), since_,
          currentTime() - since_, static_cast<U32>(status), status);
    // A requester may just have removed this driver.
    if (rqs() == 0 || !hasNotificationActive()) break;
    if (!acceptsCommand(status)) return awaitFirmware();
    if (started == maxRequestsPerPass) return clock_.armIn(0);
    status = start(rqDeq(), status);
  }
  since_ = 0.0;
}

// The firmware is busy with somebody else's command, or the switch does not answer.
void MmioDriver::awaitFirmware() {
  if (since_ != 0.0 && timedOut()) {
    // What the requesters enqueue on hearing of it gets a wait of its own, or this might never end.
    for (auto left = rqs(); left != 0 && rqs() != 0 && hasNotificationActive(); --left) {
      rqDeq()->completion()->statusIs(MRPC_STAT_FAULT);
    }
    since_ = 0.0;
    if (rqs() == 0) return;
  }
  if (since_ == 0.0) since_ = currentTime();
  clock_.timeMinIs(backOff());
}

Status MmioDriver::start(const Nubo::Ptr<Request>& request, Status status) {
  request->writeInput(regs_);
  const auto command = static_cast<U32>(request->command());
  TRACE(7, "{} req {} type {} cmd {:#x} ({})", name(), fmt::ptr(request.get()), typeName(*request),
        command, request->command());
  if (command > maxCommand) {
    request->completion()->statusIs(MRPC_STAT_FAULT);
    return status;
  }

  regs_->commandIs(command | commandFlag);
  pending_ = request;
  status = readStatus(*regs_);
  since_ = currentTime();
  // A second look is much cheaper than a poll interval, and enough for many commands.
  return status == MRPC_STAT_INPROGRESS || status == allOnes ? readStatus(*regs_) : status;
}

bool MmioDriver::poll(Status status) {
  auto& completion = *pending_->completion();
  switch (status) {
    case MRPC_STAT_INPROGRESS: completion.statusIs(runningStatus()); break;
    case MRPC_STAT_DONE: {
      completion.resultIs(regs_->result());
      if (completion.result() == Completion::noResult) {
        completion.statusIs(runningStatus());
        return false;
      }
      const bool rejected = completion.result() == 0 && !pending_->readOutput(regs_);
      completion.statusIs(rejected ? MRPC_STAT_FAULT : MRPC_STAT_DONE);
      break;
    }
    case MRPC_STAT_ERROR: completion.statusIs(MRPC_STAT_ERROR); break;
    default: completion.statusIs(MRPC_STAT_FAULT); break;
  }
  TRACE(completion.isFailure() ? 0 : 7,
        "{} pending {} since {} ({:.3f}s) regs::status {:#x} ({}) completion::status {} "
        "completion::result {:#x}",
        name(), fmt::ptr(pending_.get()), since_, currentTime() - since_, static_cast<U32>(status),
        status, completion.status(), completion.result());
  return status != MRPC_STAT_INPROGRESS;
}

Status MmioDriver::runningStatus() const {
  return timedOut() ? MRPC_STAT_TIMEOUT : MRPC_STAT_INPROGRESS;
}

Nubo::Ptr<MmioDriver> mmioDriverFactory(const Nubo::Ptr<Fru::HamImpl>& hamImpl) {
  return MmioDriver::MmioDriverIs(hamImpl);
}

}  // namespace Microsemi::MRPC
