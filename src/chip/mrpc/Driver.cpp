#include "chip/mrpc/Driver.h"

namespace Microsemi::MRPC {

void Driver::rqEnq(const Nubo::Ptr<Request>& request) {
  NUBO_ASSERT(request);
  const Nubo::Ptr<Driver> held(this);  // A request may complete at once, and its requester leave.
  rq_.push_back(request);
  handleRq(frontIndex_ + static_cast<U32>(rq_.size()) - 1);
}

Nubo::Ptr<Request> Driver::rqDeq() {
  if (rq_.empty()) return nullptr;
  auto request = std::move(rq_.front());
  rq_.pop_front();
  handleRq(frontIndex_++);
  return request;
}

void Driver::rqDelAll() {
  while (rqDeq()) {
  }
}

}  // namespace Microsemi::MRPC
