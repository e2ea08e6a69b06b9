// The outcome of one request. The driver sets it, and the requester follows its status.
#pragma once

#include "platform/runtime/Attribute.h"
#include "platform/runtime/Enum.h"

namespace Microsemi::MRPC {

// The negative values come from a driver, the others from the chip's status register.
NUBO_ENUM(Status, S32, (MRPC_STAT_IDLE, 0), (MRPC_STAT_INPROGRESS, 1), (MRPC_STAT_DONE, 2),
          (MRPC_STAT_ERROR, 255), (MRPC_STAT_FAULT, -3), (MRPC_STAT_TIMEOUT, -2));

class Completion : public Nubo::Node {
 public:
  static constexpr U32 noResult = 0xFFFFFFFF;

  /// A command that has timed out is still in the firmware, and may yet end otherwise.
  NUBO_ATTRIBUTE(Status, status, Status::MRPC_STAT_IDLE);

  /// The firmware's return value. It is stored before the status that goes with it.
  U32 result() const { return result_; }
  void resultIs(U32 result) { result_ = result; }

  bool isFinished() const { return static_cast<U32>(status()) > 1; }
  bool isFailure() const {
    using enum Status;
    return status() == MRPC_STAT_FAULT || status() == MRPC_STAT_TIMEOUT ||
           status() == MRPC_STAT_ERROR;
  }
  /// Only then is the request's output valid.
  bool isSuccess() const { return status() == Status::MRPC_STAT_DONE && result_ == 0; }

 private:
  U32 result_ = noResult;
};

}  // namespace Microsemi::MRPC
