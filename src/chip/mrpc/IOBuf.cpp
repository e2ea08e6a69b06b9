#include "chip/mrpc/IOBuf.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "chip/mrpc/SvcTrace.h"

namespace Microsemi::MRPC {
namespace {

bool transferred(const IOBuf& iobuf, const char* verb, int fd, ssize_t count, ssize_t size) {
  int error = 0;
  if (count < 0) {
    error = errno;
  } else if (count != size) {
    error = count == 0 ? ECONNRESET : EBADMSG;
  }
  TRACE(count == size ? 7 : 0, "{} {} fd {} : {}, {}", iobuf.name(), verb, fd, count,
        std::strerror(error));
  errno = error;
  return count == size;
}

/// Of a longer datagram, the socket discards the rest.
template <class Msg>
bool receive(const IOBuf& iobuf, int fd, Msg& msg) {
  return transferred(iobuf, "read", fd, ::recv(fd, &msg, sizeof(msg), MSG_DONTWAIT), sizeof(msg));
}

/// Only one datagram is ever outstanding, so a full socket means a peer that does not read.
template <class Msg>
bool send(const IOBuf& iobuf, int fd, const Msg& msg) {
  const ssize_t count = ::send(fd, &msg, sizeof(msg), MSG_DONTWAIT | MSG_NOSIGNAL);
  return transferred(iobuf, "write", fd, count, sizeof(msg));
}

void assertInBounds(U32 offset, U32 size) {
  NUBO_ASSERT_TEXT(Regs::inBounds(offset, size),
                   "offset < sizeof( msg_->data ) && len <= sizeof( msg_->data ) && "
                   "end <= sizeof( msg_->data )");
}

}  // namespace

bool IOBuf::Request::svcRecv(int fd) { return receive(*iobuf_, fd, msg_); }

void IOBuf::Request::svcWriteInput(Regs& regs) const {
  regs.writeInput(msg_.data.data(), 0, Regs::bufferSize);
}

void IOBuf::Request::clntWriteInput(const void* source, U32 offset, U32 size) {
  assertInBounds(offset, size);
  std::copy_n(static_cast<const U8*>(source), size, &msg_.data[offset]);
}

bool IOBuf::Request::clntSend(int fd) const { return send(*iobuf_, fd, msg_); }

void IOBuf::Completion::svcReadOutput(const Regs& regs) {
  regs.readOutput(msg_.data.data(), 0, Regs::bufferSize);
}

bool IOBuf::Completion::svcSend(int fd) const { return send(*iobuf_, fd, msg_); }

bool IOBuf::Completion::clntRecv(int fd) { return receive(*iobuf_, fd, msg_); }

void IOBuf::Completion::clntReadOutput(void* destination, U32 offset, U32 size) const {
  assertInBounds(offset, size);
  std::copy_n(&msg_.data[offset], size, static_cast<U8*>(destination));
}

}  // namespace Microsemi::MRPC
