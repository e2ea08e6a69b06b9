// A driver on a simulated switch, and a request to send through it.
#pragma once

#include "chip/mrpc/MmioDriver.h"
#include "sim/Switch.h"
#include "support/Sandbox.h"

namespace Microsemi::MRPC {

/// One word in and one word out. It notes every status that it is told.
struct WordRequest : Request {
  explicit WordRequest(U32 word = 0, Command command = Command::MRPC_ECHO)
      : Request(command), input(word) {}

  void writeInput(const Nubo::Ptr<Regs>& regs) const override { regs->writeInput(&input, 0, 4); }
  bool parseOutput(const Regs& regs) override {
    regs.readOutput(&output.emplace(), 0, 4);
    return acceptsOutput;
  }
  bool echoed() const { return completion()->isSuccess() && output == ~input; }

  U32 input;
  std::optional<U32> output;
  bool acceptsOutput = true;
  std::vector<Status> heard;
  std::function<void()> onFinish = [] {};
  Nubo::Subscription statusChanged = completion()->statusChanged().subscriberAdd(this, [this] {
    heard.push_back(completion()->status());
    if (completion()->isFinished()) onFinish();
  });
};

template <class... Args>
Nubo::Ptr<WordRequest> enqueue(Driver& driver, Args... args) {
  auto request = Nubo::make<WordRequest>(args...);
  driver.rqEnq(request);
  return request;
}

/// A requester that enqueues its next request from each completion, for ever.
struct EndlessRequester {
  explicit EndlessRequester(Driver& target) : driver(target) { next(); }
  void next() {
    const auto request = Nubo::make<WordRequest>();
    request->onFinish = [this] {
      ++finished;
      next();
    };
    driver.rqEnq(request);
  }

  Driver& driver;
  unsigned finished = 0;
};

class ChannelTest : public Testing::SandboxTest {
 protected:
  Nubo::Ptr<Fru::HamImpl> openMailbox() {
    return chip.open({"mrpcRegs", 0, 0x1000, "resource0", chip.managementEndpoint()});
  }

  Sim::Switch chip;
  Sim::Mailbox& mailbox = chip.mailbox();
  Nubo::Ptr<MmioDriver> driver = mmioDriverFactory(openMailbox());
};

}  // namespace Microsemi::MRPC
