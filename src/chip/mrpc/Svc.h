// Exports a switch's driver to other programs, on a sequenced-packet socket. The switch driver
// owns it. Clients take turns with one request each, and only one of those is on the driver at a
// time; the others stay in their sockets. Whatever a client does wrong ends its own connection.
#pragma once

#include <deque>

#include "chip/mrpc/Driver.h"
#include "chip/mrpc/IOBuf.h"
#include "chip/mrpc/Requester.h"
#include "chip/mrpc/SocketFile.h"
#include "platform/loop/Clock.h"
#include "platform/runtime/Child.h"

namespace Microsemi::MRPC {

class Svc : public Nubo::Node {
 public:
  /// Opens the socket, in place of any other of that name. Null, after a trace, when it cannot.
  static Nubo::Ptr<Svc> listen(const Nubo::String& name, const Nubo::Ptr<Driver>& driver);

  static Nubo::String baseDir() { return SocketFile::baseDir(); }
  static Nubo::String path(const Nubo::String& name) { return SocketFile::path(name); }
  static void unlink(const Nubo::String& name);

  /// `lfd` is listening already.
  Svc(Nubo::String name, Nubo::Ptr<Oxel::FileDescriptor> lfd, Nubo::Ptr<Driver> driver);
  NUBO_CREATOR(Svc);
  /// Removes the socket file, unless a successor has replaced it. A request in flight runs on.
  ~Svc() override;

  const Nubo::String& name() const { return name_; }
  Nubo::String path() const { return path(name_); }
  const Nubo::Ptr<Oxel::FileDescriptor>& lfd() const { return lfd_; }
  const Nubo::Ptr<Driver>& mrpcDriver() const { return mrpcDriver_; }
  /// The number of connected clients, and of those that wait for their turn.
  std::size_t clnts() const { return clnt_.size(); }
  std::size_t cqs() const { return cq_.size(); }

  /// Closes the listening socket and every connection.
  void shutdown();

 private:
  class Clnt;
  class Request;

  void accept();
  void dropDepartedClients();
  void cqEnq(const Nubo::Ptr<Clnt>& clnt);
  void handleCq();
  void handleCompletion();
  std::string_view pendingName() const;

  Nubo::String name_;
  Nubo::Ptr<Oxel::FileDescriptor> lfd_;
  Nubo::Ptr<Driver> mrpcDriver_;
  SocketFile file_{name_};
  Nubo::Children<const Clnt*, Clnt> clnt_{this};
  std::deque<Nubo::Ptr<Clnt>> cq_;
  Nubo::Ptr<Clnt> pending_;
  Seconds pendingSince_ = 0.0;
  bool inHandleCq_ = false;
  Nubo::Ptr<IOBuf> iobuf_ = Nubo::make<IOBuf>(name_);
  Requester requester_{this, &Svc::handleCompletion};
  Nubo::Subscription lfdReadable_;
  Oxel::Timer acceptPause_{this, [this] { lfd_->notifyOnReadableIs(true); }};
};

}  // namespace Microsemi::MRPC
