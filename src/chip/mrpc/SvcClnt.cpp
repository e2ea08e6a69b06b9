#include "chip/mrpc/SvcClnt.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "chip/mrpc/SvcTrace.h"

namespace Microsemi::MRPC {

Svc::Clnt::Clnt(Nubo::Ptr<Oxel::FileDescriptor> cfd, Svc* svc)
    : cfd_(std::move(cfd)),
      svc_(svc),
      cfdReadable_(cfd_->readable().subscriberAdd(this, &Clnt::handleFd)) {}

bool Svc::Clnt::hasHungUp() const {
  pollfd socket{.fd = cfd_->descriptor(), .events = 0, .revents = 0};
  return ::poll(&socket, 1, 0) > 0;
}

void Svc::Clnt::pendingIs(bool pending) {
  pending_ = pending;
  cfd_->notifyOnReadableIs(!pending);
}

void Svc::Clnt::handleFd() {
  int count = 0;
  const int error = ::ioctl(cfd_->descriptor(), FIONREAD, &count) == 0 ? 0 : errno;
  TRACE(error != 0 ? 0 : 7, "{} {} fionrd fd {} : {}, {}", svc_->name(), name(), cfd_->descriptor(),
        count, std::strerror(error));
  if (error != 0 || count == 0) return shutdown();
  pendingIs(true);
  svc_->cqEnq(this);
}

bool Svc::Clnt::recvReq() {
  if (!pending_) return false;
  if (svc_->iobuf_->req().svcRecv(cfd_->descriptor())) return true;
  shutdown();
  return false;
}

void Svc::Clnt::sendCpl() {
  if (!pending_) return;
  // The socket does not block, so this is also the end of a client that never reads.
  if (!svc_->iobuf_->cpl().svcSend(cfd_->descriptor())) return shutdown();
  pendingIs(false);
}

void Svc::Clnt::shutdown() {
  TRACE(7, "{} {} fd {}", svc_->name(), name(), cfd_->descriptor());
  cfd_->notifyOnReadableIs(false);
  cfd_->close();
  pending_ = false;
  if (const auto removed = svc_->clnt_.remove(this)) {
    TRACE(2, "{} {} disconnected", svc_->name(), name());
  }
}

}  // namespace Microsemi::MRPC
