// The commands that send a firmware or configuration image to the switch and make it active.
//
//   for (auto piece = DownloadRequest::first(fd, option); piece; piece = piece->next(fd)) {
//     // Enqueue the piece and wait for its success. The image is complete after one that isLast().
//   }
#pragma once

#include "chip/mrpc/Request.h"
#include "chip/mrpc/commands/Members.h"
#include "platform/runtime/Value.h"

namespace Microsemi::MRPC::FwDnld {

NUBO_ENUM(Command, U8, (GetStatus, 0), (Download, 1), (Toggle, 2), (SetGetBootloaderRdWrStatus, 4),
          (GetFlashPartitionInfo, 5));

NUBO_ENUM(Result, U32, (Success, 0), (OutOfMemory, 7), (NoThreadAvailable, 0x64001),
          (HandlerThreadBusy, 0x64002), (NoBackgroundThreadRunForCommand, 0x64003),
          (InvalidSubCommand, 0x64004), (InvalidCommand, 0x64005), (InvalidInputParameter, 0x64006),
          (InvalidFirmwareState, 0x64007), (InvalidFlashLayout, 0x64008),
          (InvalidPartitionMap, 0x64009));

NUBO_ENUM(DnldStatus, U32, (ReadyForDownload, 0), (DownloadInProgress, 1),
          (ImageHeaderIncorrect, 2), (PacketOffsetIncorrect, 3), (ImageCrcIncorrect, 4),
          (ImageLenghtMismatch, 5), (HardwareError, 6), (CompleteAndActive, 7),
          (FirmwareCompleteBeforeToggle, 8), (ConfigCompleteBeforeToggle, 9),
          (DownloadTimeout, 14));

NUBO_ENUM(BgProcStatus, U32, (BgProcIdle, 0), (BgProcInProgress, 1), (BgProcFinished, 2),
          (BgProcWriteError, 255));

class Request : public MRPC::Request {
 public:
  MRPC_FIELD(Command, subCmd);
  Result result() const { return Result{completion()->result()}; }

 protected:
  explicit Request(Command subCmd) : MRPC::Request(MRPC::Command::MRPC_FWDNLD), subCmd_(subCmd) {}
};

class GetStatusRequest : public Request {
 public:
  GetStatusRequest() : Request(Command::GetStatus) {}
  NUBO_CREATOR(GetStatusRequest);

  MRPC_FIELD(DnldStatus, dnldStatus);
  /// Of the background process that writes the flash.
  MRPC_FIELD(BgProcStatus, bgProcStatus);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 protected:
  bool parseOutput(const Regs& regs) override;
};

/// One piece of an image. The file descriptor stays the caller's, and its position is not used.
class DownloadRequest : public Request {
 public:
  NUBO_NESTED_ENUM(ToggleOpt, U8, (doToggle, 0), (doNotToggle, 1));

  /// What the input buffer holds after the head.
  static constexpr U32 bufSize = 1008;

  /// A piece of zeros. Raises the range error for a `dataLength` above `bufSize`.
  DownloadRequest(ToggleOpt toggleOpt, U32 imgOffset, U32 imgLength, U32 dataLength);
  NUBO_CREATOR(DownloadRequest);

  /// Null unless `fd` is a regular file, smaller than 4 GiB, that can be read.
  static Nubo::Ptr<DownloadRequest> first(int fd, ToggleOpt toggleOpt);
  /// Null after the last piece, and when the file cannot be read.
  Nubo::Ptr<DownloadRequest> next(int fd) const;
  /// Fills the piece from the file; false unless all of it was there.
  bool read(int fd);

  MRPC_FIELD(ToggleOpt, toggleOpt);
  MRPC_FIELD(U32, imgOffset);
  MRPC_FIELD(U32, imgLength);
  MRPC_FIELD(U32, dataLength);
  bool isLast() const { return endOffset() == imgLength_; }

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;

 private:
  U64 endOffset() const { return U64{imgOffset_} + dataLength_; }

  std::array<U8, bufSize> data_{};
};

class ToggleRequest : public Request {
 public:
  ToggleRequest(U1 toggleFirmware, U1 toggleConfig)
      : Request(Command::Toggle), toggleFirmware_(toggleFirmware), toggleConfig_(toggleConfig) {}
  NUBO_CREATOR(ToggleRequest);

  MRPC_FIELD(U1, toggleFirmware);
  MRPC_FIELD(U1, toggleConfig);

  void writeInput(const Nubo::Ptr<Regs>& regs) const override;
};

Nubo::Ptr<GetStatusRequest> getStatusRequestFactory();
Nubo::Ptr<DownloadRequest> downloadRequestFactory(DownloadRequest::ToggleOpt toggleOpt,
                                                  U32 imgOffset, U32 imgLength, U32 dataLength);
Nubo::Ptr<ToggleRequest> toggleRequestFactory(U1 toggleFirmware, U1 toggleConfig);

}  // namespace Microsemi::MRPC::FwDnld
