#include "chip/mrpc/commands/FwDnld.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "chip/mrpc/Trace.h"
#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC::FwDnld {
namespace {

constexpr int fileLevelFor(bool succeeded) { return succeeded ? 6 : 0; }

/// The error text of the system call that has just returned `returned`.
Nubo::String outcomeText(ssize_t returned) {
  return returned < 0 ? Nubo::errorText() : std::strerror(0);
}

std::optional<U32> imageLength(int fd) {
  struct stat file {};
  const int returned = ::fstat(fd, &file);
  TRACE(fileLevelFor(returned == 0), "::fstat(fd={}): {}, {}", fd, returned, outcomeText(returned));
  if (returned != 0) return std::nullopt;

  const bool usable = S_ISREG(file.st_mode) && std::in_range<U32>(file.st_size);
  TRACE(fileLevelFor(usable), "::fstat(fd={}): {}, st_mode={:#x}, st_size={}", fd, returned,
        file.st_mode, file.st_size);
  if (!usable) return std::nullopt;
  return static_cast<U32>(file.st_size);
}

Nubo::Ptr<DownloadRequest> readPiece(int fd, DownloadRequest::ToggleOpt toggleOpt, U32 imgOffset,
                                     U32 imgLength) {
  const U32 dataLength = std::min(imgLength - imgOffset, DownloadRequest::bufSize);
  auto piece = downloadRequestFactory(toggleOpt, imgOffset, imgLength, dataLength);
  return piece->read(fd) ? piece : nullptr;
}

}  // namespace

void GetStatusRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd());
}

bool GetStatusRequest::parseOutput(const Regs& regs) {
  const auto [dnld, bgProc] = OutputReader(regs).next<2>().bytes;
  const bool dnldKnown = DnldStatusInstance(dnld) != nullptr;
  const bool bgProcKnown = BgProcStatusInstance(bgProc) != nullptr;
  if (dnldKnown) dnldStatus_ = DnldStatus{dnld};
  if (bgProcKnown) bgProcStatus_ = BgProcStatus{bgProc};

  const bool valid = dnldKnown && bgProcKnown;
  TRACE(levelFor(valid), "{} dnldStatus {} bgProcStatus {}", regs.name(), dnld, bgProc);
  return valid;
}

DownloadRequest::DownloadRequest(ToggleOpt toggleOpt, U32 imgOffset, U32 imgLength, U32 dataLength)
    : Request(Command::Download),
      toggleOpt_(toggleOpt),
      imgOffset_(imgOffset),
      imgLength_(imgLength),
      dataLength_(dataLength) {
  if (dataLength > bufSize) {
    throw Nubo::RangeException(fmt::format("dataLength {} > {} not allowed", dataLength, bufSize));
  }
}

Nubo::Ptr<DownloadRequest> DownloadRequest::first(int fd, ToggleOpt toggleOpt) {
  const auto length = imageLength(fd);
  return length ? readPiece(fd, toggleOpt, 0, *length) : nullptr;
}

Nubo::Ptr<DownloadRequest> DownloadRequest::next(int fd) const {
  // A piece that a caller has built may end beyond its image.
  if (endOffset() >= imgLength_) return nullptr;
  return readPiece(fd, toggleOpt_, static_cast<U32>(endOffset()), imgLength_);
}

bool DownloadRequest::read(int fd) {
  const ssize_t count = ::pread(fd, data_.data(), dataLength_, imgOffset_);
  const bool complete = std::cmp_equal(count, dataLength_);
  TRACE(fileLevelFor(complete), "::pread(fd={}, count={}, offset={}): {}, {}", fd, dataLength_,
        imgOffset_, count, outcomeText(count));
  return complete;
}

void DownloadRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  InputWriter writer(*regs);
  writer.write(subCmd(), toggleOpt_, zeros<2>, imgOffset_, imgLength_, dataLength_);
  writer.writeBytes(std::span(data_).first(dataLength_));
}

void ToggleRequest::writeInput(const Nubo::Ptr<Regs>& regs) const {
  writeFields(*regs, subCmd(), toggleFirmware_, toggleConfig_);
}

Nubo::Ptr<GetStatusRequest> getStatusRequestFactory() { return Nubo::make<GetStatusRequest>(); }

Nubo::Ptr<DownloadRequest> downloadRequestFactory(DownloadRequest::ToggleOpt toggleOpt,
                                                  U32 imgOffset, U32 imgLength, U32 dataLength) {
  return Nubo::make<DownloadRequest>(toggleOpt, imgOffset, imgLength, dataLength);
}

Nubo::Ptr<ToggleRequest> toggleRequestFactory(U1 toggleFirmware, U1 toggleConfig) {
  return Nubo::make<ToggleRequest>(toggleFirmware, toggleConfig);
}

}  // namespace Microsemi::MRPC::FwDnld
