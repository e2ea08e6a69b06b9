// The executor of one switch's command channel: a FIFO of requests, of which one at a time is in
// flight. Destroying a driver releases its requests without completing them.
#pragma once

#include <deque>

#include "chip/mrpc/Request.h"

namespace Microsemi::MRPC {

class Driver : public Nubo::Node {
 public:
  void rqEnq(const Nubo::Ptr<Request>& request);
  /// Null when the queue is empty.
  Nubo::Ptr<Request> rqDeq();
  /// Drops the queued requests without completing them.
  void rqDelAll();

  /// Requests are numbered from 1 as they are enqueued, and the numbers wrap around.
  bool rqHas(U32 index) const { return index - frontIndex_ < rq_.size(); }
  Nubo::Ptr<Request> rq(U32 index) const {
    return rqHas(index) ? rq_[index - frontIndex_] : nullptr;
  }
  Nubo::Ptr<Request> rqFront() const { return rq_.empty() ? nullptr : rq_.front(); }
  Nubo::Ptr<Request> rqBack() const { return rq_.empty() ? nullptr : rq_.back(); }
  /// The length of the queue.
  std::size_t rqs() const { return rq_.size(); }

 protected:
  /// Requesters that enqueue from their completions can keep a queue from ever running dry. After
  /// this many requests that ended at once, a driver lets the event loop have a turn.
  static constexpr unsigned maxRequestsPerPass = 256;

  /// Runs after every enqueue and every dequeue; `rq(index)` tells the two apart.
  virtual void handleRq(U32 index) = 0;

 private:
  std::deque<Nubo::Ptr<Request>> rq_;
  U32 frontIndex_ = 1;
};

}  // namespace Microsemi::MRPC
