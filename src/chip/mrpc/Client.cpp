/*
 * Carries requests over a Unix socket to the service that owns the switch. An enqueued request
 * passes from handleRq to sendReq, which moves it from the queue to pending_ once it has been
 * sent. When the socket becomes readable, recvCpl takes the answer, sends the next request and
 * completes the one just answered. pending_ is the single request in flight, and nothing more is
 * sent until it is emptied. A failed send or receive closes the connection, after which sendReq
 * completes queued requests with FAULT.
 */
#include "chip/mrpc/Client.h"

#include <sys/socket.h>

#include "chip/mrpc/SocketFile.h"
#include "chip/mrpc/SvcTrace.h"

namespace Microsemi::MRPC {

using enum Status;

void Client::Regs::writeInput(const void* source, U32 offset, U32 size) {
  if (iobuf_) iobuf_->req().clntWriteInput(source, offset, size);
}

void Client::Regs::readOutput(void* destination, U32 offset, U32 size) const {
  if (iobuf_) iobuf_->cpl().clntReadOutput(destination, offset, size);
}

Nubo::Ptr<Client> Client::connect(const Nubo::String& name) {
  const auto cfd = Oxel::fileDescriptorFactory(name);
  // SOCK_SEQPACKET keeps message boundaries, so one send arrives as one message.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    TRACE(0, "{} socket: {}", name, Nubo::errorText());
    return nullptr;
  }
  cfd->descriptorIs(fd);
  if (!SocketFile::connect(fd, name)) {
    TRACE(0, "{} connect {}: {}", name, SocketFile::path(name), Nubo::errorText());
    return nullptr;
  }
  return ClientIs(name, cfd);
}

Client::Client(Nubo::String name, Nubo::Ptr<Oxel::FileDescriptor> cfd)
    : name_(std::move(name)),
      cfd_(std::move(cfd)),
      cfdReadable_(cfd_->readable().subscriberAdd(this, &Client::recvCpl)) {}

Client::~Client() { close(); }

void Client::shutdown() {
  const Nubo::Ptr<Client> held(this);  // A requester may let go of the client when it hears.
  close();
  // pending_ is emptied first, since sendReq does nothing with the queue while it is set.
  if (const auto request = std::exchange(pending_, nullptr)) {
    request->completion()->statusIs(MRPC_STAT_FAULT);
  }
  sendReq();
}

void Client::close() {
  cfd_->notifyOnReadableIs(false);
  cfd_->close();
}

void Client::handleRq(U32 index) {
  // A dequeue lands here too, with a number that has just left the queue. Once request 1 is out,
  // frontIndex_ is 2 and 1 - 2 wraps to 0xFFFFFFFF, so rqHas is false.
  if (!rqHas(index)) return;
  TRACE(7, "{} idx {} req {} rqs {} pending {}", name_, index, fmt::ptr(rq(index).get()), rqs(),
        fmt::ptr(pending_.get()));
  sendReq();
}

void Client::sendReq() {
  // What a requester enqueues on hearing of a failure is left to the loop that is running.
  if (std::exchange(inSendReq_, true)) return;
  for (unsigned failed = 0; !pending_ && rqs() != 0; ++failed) {
    if (failed == maxRequestsPerPass) {
      // The timer runs sendReq again from the event loop, which takes up the requests still
      // queued.
      nextPass_.armIn(0);
      break;
    }
    auto request = rqDeq();
    if (send(*request)) {
      pending_ = std::move(request);
    } else {
      request->completion()->statusIs(MRPC_STAT_FAULT);
    }
  }
  inSendReq_ = false;
}

bool Client::send(const Request& request) {
  const int fd = cfd_->descriptor();
  TRACE(fd < 0 ? 0 : 7, "{} req {} fd {}", name_, fmt::ptr(&request), fd);
  if (fd < 0) return false;

  auto& req = iobuf_->req();
  req.dataDel();
  request.writeInput(regs_);
  req.commandIs(request.command());
  if (req.clntSend(fd)) return true;
  TRACE(0, "{} req::send fd {} : {}", name_, fd, Nubo::errorText());
  close();
  return false;
}

void Client::recvCpl() {
  const int fd = cfd_->descriptor();
  TRACE(pending_ && fd >= 0 ? 7 : 0, "{} req {} fd {}", name_, fmt::ptr(pending_.get()), fd);
  // The service has gone, or it is out of step and its next answer could not be trusted.
  if (!pending_) return close();

  auto& cpl = iobuf_->cpl();
  const bool received = cpl.clntRecv(fd);
  if (!received) {
    TRACE(0, "{} cpl::recv : {}", name_, Nubo::errorText());
    close();
  }

  // The service works on the next request while this one's output is read.
  const auto request = std::exchange(pending_, nullptr);
  // Sending fills only the request half of iobuf_, so the answer in cpl is still there for
  // readCpl.
  sendReq();

  auto& completion = *request->completion();
  completion.statusIs(received ? readCpl(*request) : MRPC_STAT_FAULT);
  TRACE(completion.isFailure() ? 0 : 7,
        "{} iobuf::cpl::status {:#x} ({}) completion::status {} completion::result {:#x}", name_,
        static_cast<U32>(cpl.status()), cpl.status(), completion.status(), completion.result());
}

// Hands the answer's result and output to the request, and returns the status that it has earned.
Status Client::readCpl(Request& request) {
  const auto& cpl = iobuf_->cpl();
  // Neither is a final status. Passed on, it would leave the request unfinished, as isFinished()
  // needs a value above 1.
  if (cpl.status() == MRPC_STAT_IDLE || cpl.status() == MRPC_STAT_INPROGRESS) {
    return MRPC_STAT_FAULT;
  }
  if (cpl.status() != MRPC_STAT_DONE) return cpl.status();

  // Stored before recvCpl sets the status, so a requester that hears of DONE finds the result in
  // place.
  request.completion()->resultIs(cpl.result());
  // A nonzero result still ends as DONE, but the output is not read and isSuccess() is false.
  if (cpl.result() != 0) return MRPC_STAT_DONE;
  const bool accepted = request.readOutput(regs_);
  TRACE(accepted ? 7 : 0, "{} readOutput : {}", name_, accepted);
  return accepted ? MRPC_STAT_DONE : MRPC_STAT_FAULT;
}

Nubo::Ptr<Client> clientFactory(const Nubo::String& name,
                                const Nubo::Ptr<Oxel::FileDescriptor>& cfd) {
  return Client::ClientIs(name, cfd);
}

}  // namespace Microsemi::MRPC
