#include "chip/mrpc/Requester.h"

namespace Microsemi::MRPC {

Nubo::Ptr<Request> Requester::follow(const Nubo::Ptr<Request>& request) {
  req_ = request;
  statusChanged_ = completion().statusChanged().subscriberAdd(reactor_, [this] {
    if (!completion().isFinished()) return;
    statusChanged_.reset();
    handler_();
  });
  return req_;
}

void Requester::reset() {
  statusChanged_.reset();
  req_.reset();
}

}  // namespace Microsemi::MRPC
