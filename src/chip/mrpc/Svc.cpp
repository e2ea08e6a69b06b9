#include "chip/mrpc/Svc.h"

#include <fcntl.h>
#include <sys/socket.h>

#include "chip/mrpc/SvcClnt.h"
#include "chip/mrpc/SvcTrace.h"

namespace Microsemi::MRPC {
namespace {

constexpr int backlog = 32;
constexpr Nubo::Duration acceptRetryDelay = 1.0;
constexpr Nubo::Duration stallTime = 10.0;  // No sound firmware takes longer over a request.

bool makeNonBlocking(const Nubo::String& name, int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    TRACE(0, "{} F_GETFL : {}", name, Nubo::errorText());
    return false;
  }
  if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    TRACE(0, "{} F_SETFL : {}", name, Nubo::errorText());
    return false;
  }
  return true;
}

}  // namespace

/// A client's command, passed through as it is. It may outlive the service.
class Svc::Request : public MRPC::Request {
 public:
  explicit Request(const Nubo::Ptr<IOBuf>& iobuf)
      : MRPC::Request(iobuf->req().command()), iobuf_(iobuf) {}

  void writeInput(const Nubo::Ptr<Regs>& regs) const override {
    iobuf_->req().svcWriteInput(*regs);
  }

 private:
  bool parseOutput(const Regs& regs) override {
    iobuf_->cpl().svcReadOutput(regs);
    return true;
  }

  Nubo::Ptr<IOBuf> iobuf_;
};

Nubo::Ptr<Svc> Svc::listen(const Nubo::String& name, const Nubo::Ptr<Driver>& driver) {
  const auto lfd = Oxel::fileDescriptorFactory(name);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    TRACE(0, "{} socket : {}", name, Nubo::errorText());
    return nullptr;
  }
  lfd->descriptorIs(fd);

  unlink(name);
  if (!SocketFile::makeBaseDir()) TRACE(0, "{} mkdir {} : {}", name, baseDir(), Nubo::errorText());
  if (!SocketFile::bind(fd, name)) {
    TRACE(0, "{} bind {} : {}", name, path(name), Nubo::errorText());
    return nullptr;
  }
  if (::listen(fd, backlog) != 0) {
    TRACE(0, "{} listen : {}", name, Nubo::errorText());
    return nullptr;
  }
  TRACE(2, "{} listening on fd {} path {}", name, fd, path(name));
  return SvcIs(name, lfd, driver);
}

void Svc::unlink(const Nubo::String& name) {
  if (!SocketFile::unlink(name)) TRACE(0, "{} unlink {} : {}", name, path(name), Nubo::errorText());
}

Svc::Svc(Nubo::String name, Nubo::Ptr<Oxel::FileDescriptor> lfd, Nubo::Ptr<Driver> driver)
    : name_(std::move(name)),
      lfd_(std::move(lfd)),
      mrpcDriver_(std::move(driver)),
      lfdReadable_(lfd_->readable().subscriberAdd(this, &Svc::accept)) {}

Svc::~Svc() {
  if (file_.isInPlace()) unlink(name_);
  shutdown();
}

void Svc::shutdown() {
  acceptPause_.disarm();
  lfd_->notifyOnReadableIs(false);
  lfd_->close();
  for (const auto& clnt : clnt_.snapshot()) clnt->shutdown();
  NUBO_ASSERT(!clnts());
  cq_.clear();
}

void Svc::accept() {
  if (pending_ && Oxel::System::currentTime() > pendingSince_ + stallTime) dropDepartedClients();

  const int fd = ::accept4(lfd_->descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    TRACE(0, "{} accept : {}", name_, Nubo::errorText());
    // Out of descriptors, the connection stays in the backlog and would wake the loop at once.
    lfd_->notifyOnReadableIs(false);
    return acceptPause_.armIn(acceptRetryDelay);
  }
  const auto cfd = Oxel::fileDescriptorFactory(fmt::format("Svc('{}')::clnt({})", name_, fd));
  cfd->descriptorIs(fd);
  if (!makeNonBlocking(name_, fd)) return;

  const auto clnt = Nubo::make<Clnt>(cfd, this);
  clnt_.insert(clnt.get(), clnt);
  TRACE(2, "{} accepted {}", name_, cfd->name());
}

// Behind a stuck firmware nobody's turn comes. Programs that give up and try again would then use
// up the process's descriptors.
void Svc::dropDepartedClients() {
  std::erase_if(cq_, [](const Nubo::Ptr<Clnt>& clnt) {
    if (!clnt->hasHungUp()) return false;
    clnt->shutdown();
    return true;
  });
}

void Svc::cqEnq(const Nubo::Ptr<Clnt>& clnt) {
  cq_.push_back(clnt);
  handleCq();
}

void Svc::handleCq() {
  TRACE(7, "{} cqs {} pending {}", name_, cqs(), pendingName());
  // A driver may complete a request inside rqEnq; the loop that is running then goes on.
  if (std::exchange(inHandleCq_, true)) return;
  while (!pending_ && !cq_.empty()) {
    auto clnt = std::move(cq_.front());
    cq_.pop_front();
    if (!clnt->recvReq()) continue;
    pending_ = std::move(clnt);
    pendingSince_ = Oxel::System::currentTime();
    mrpcDriver_->rqEnq(requester_.follow(Nubo::make<Request>(iobuf_)));
  }
  inHandleCq_ = false;
}

void Svc::handleCompletion() {
  const auto& completion = requester_.completion();
  const Status status = completion.status();
  TRACE(7, "{} cqs {} pending {} completion::status {}", name_, cqs(), pendingName(), status);

  auto& cpl = iobuf_->cpl();
  cpl.statusIs(status);
  cpl.resultIs(status == Status::MRPC_STAT_DONE ? completion.result() : Completion::noResult);
  // Cleared only now: another client's timed-out command may have left its output here meanwhile.
  if (!completion.isSuccess()) cpl.dataDel();
  pending_->sendCpl();

  requester_.reset();
  pending_.reset();
  handleCq();
}

std::string_view Svc::pendingName() const {
  return pending_ ? std::string_view(pending_->name()) : "-";
}

}  // namespace Microsemi::MRPC
