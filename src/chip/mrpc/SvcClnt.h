// One connection of the service, which owns it. While its request waits or is in flight it is
// `pending`, and its socket is not watched.
#pragma once

#include "chip/mrpc/Svc.h"

namespace Microsemi::MRPC {

class Svc::Clnt : public Nubo::Node {
 public:
  Clnt(Nubo::Ptr<Oxel::FileDescriptor> cfd, Svc* svc);

  const Nubo::String& name() const { return cfd_->name(); }
  bool hasHungUp() const;

  /// Returns whether the service's buffer now holds this client's request.
  bool recvReq();
  void sendCpl();
  /// Closes the connection and leaves the service.
  void shutdown();

 private:
  void pendingIs(bool pending);
  void handleFd();

  Nubo::Ptr<Oxel::FileDescriptor> cfd_;
  Svc* svc_;
  bool pending_ = false;
  Nubo::Subscription cfdReadable_;
};

}  // namespace Microsemi::MRPC
