// The member by which a machine follows the one request that it has under way.
//
//   const auto request = requester_.follow(portInfoRequestFactory(port));
//   stateIs(State::WaitInfo);
//   mrpcDriver()->rqEnq(request);
//
// The handler runs once for each request, at its first final status. So a command that has timed
// out and finishes later is not heard of again, nor is one whose machine has gone or moved on.
#pragma once

#include "chip/mrpc/Request.h"

namespace Microsemi::MRPC {

class Requester {
 public:
  template <class Reactor>
  Requester(Reactor* reactor, void (Reactor::*handler)())
      : reactor_(reactor), handler_([reactor, handler] { (reactor->*handler)(); }) {}
  Requester(const Requester&) = delete;
  Requester& operator=(const Requester&) = delete;

  /// Follows `request` in place of any other, and returns it.
  Nubo::Ptr<Request> follow(const Nubo::Ptr<Request>& request);
  void reset();

  /// The request in flight or last sent; null when there is none.
  const Nubo::Ptr<Request>& req() const { return req_; }

  /// The same as a T, which it must be.
  template <class T>
  Nubo::Ptr<T> reqAs() const {
    auto request = Nubo::as<T>(req_);
    NUBO_ASSERT(request);
    return request;
  }

  const Completion& completion() const { return *req_->completion(); }
  bool succeeded() const { return completion().isSuccess(); }

 private:
  const Nubo::Node* reactor_;
  std::function<void()> handler_;
  Nubo::Ptr<Request> req_;
  Nubo::Subscription statusChanged_;
};

}  // namespace Microsemi::MRPC
