/*
 * Checks the request queue that drivers inherit and the requester that follows one request at a
 * time. No request is carried out here: the driver merely notes the calls of its hook, and the
 * tests set the statuses themselves.
 */
#include "chip/mrpc/Driver.h"
#include "chip/mrpc/Requester.h"
#include "support/Sandbox.h"

namespace Microsemi::MRPC {
namespace {

using enum Status;
using testing::ElementsAre;
using testing::Pair;

struct IdleDriver : Driver {
  // The hook runs for an enqueue when the request is in place, and for a dequeue when it has gone
  // and its index gives null.
  void handleRq(U32 index) override { calls.emplace_back(index, rq(index) != nullptr); }
  std::vector<std::pair<U32, bool>> calls;
};

TEST(Driver, NumbersRequestsOnAndReportsEveryEnqueueAndDequeue) {
  IdleDriver driver;
  const auto first = Nubo::make<Request>();
  driver.rqEnq(first);
  EXPECT_EQ(driver.rqDeq(), first);
  EXPECT_EQ(driver.rqDeq(), nullptr);

  const auto last = Nubo::make<Request>();
  driver.rqEnq(first);
  driver.rqEnq(last);
  EXPECT_EQ(driver.rqFront(), first);
  EXPECT_EQ(driver.rqBack(), last);
  EXPECT_EQ(driver.rq(3), last);
  driver.rqDelAll();

  // Indices go on after the queue has run empty, so the second round gets 2 and 3. The dequeue
  // from the empty queue made no call.
  EXPECT_THAT(driver.calls, ElementsAre(Pair(1, true), Pair(1, false), Pair(2, true), Pair(3, true),
                                        Pair(2, false), Pair(3, false)));
  EXPECT_FALSE(last->completion()->isFinished());
}

struct Machine : Nubo::Node {
  void handleCompletion() { heard.push_back(requester.completion().status()); }
  Requester requester{this, &Machine::handleCompletion};
  std::vector<Status> heard;
};

TEST(Requester, HearsOnlyTheFirstFinalStatusOfItsCurrentRequest) {
  Machine machine;
  const auto abandoned = machine.requester.follow(Nubo::make<Request>());
  const auto current = machine.requester.follow(Nubo::make<Request>());
  // The second follow() replaced this request, so its error goes unheard. Of the three statuses
  // below, the first is not final, and the last comes after a final one.
  abandoned->completion()->statusIs(MRPC_STAT_ERROR);
  for (const auto status : {MRPC_STAT_INPROGRESS, MRPC_STAT_TIMEOUT, MRPC_STAT_DONE}) {
    current->completion()->statusIs(status);
  }
  EXPECT_THAT(machine.heard, ElementsAre(MRPC_STAT_TIMEOUT));
}

}  // namespace
}  // namespace Microsemi::MRPC
