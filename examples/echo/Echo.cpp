// Sends an echo to a switch through the socket of the agent that owns it.
//
//   tarnwell-echo 0000:03:00.1 [ROOT]

#include "chip/mrpc/commands/Echo.h"

#include "chip/MEP.h"
#include "chip/mrpc/Driver.h"
#include "platform/loop/ActivityManager.h"
#include "platform/runtime/Root.h"

int main(int argc, char** argv) try {
  using namespace Microsemi;
  if (argc < 2) throw std::runtime_error("usage: tarnwell-echo ENDPOINT-ADDRESS [ROOT]");
  if (argc > 2) Nubo::rootIs(argv[2]);

  const auto endpoint = mEPFactory(Nubo::parse<Inventory::PciAddress>(argv[1]));
  const auto driver = endpoint->mrpcDriver(MEP::MrpcIf::Client);
  if (!driver) throw std::runtime_error("no agent serves this switch");

  const auto echo = MRPC::echoRequestFactory(0x12345678);
  const auto& completion = *echo->completion();
  driver->rqEnq(echo);
  Oxel::activityManager().runUntil([&] { return completion.isFinished(); }, 30.0);

  fmt::print("{}: sent {:#x}, got {:#x}\n", completion.status(), echo->input(), echo->output());
  return completion.isSuccess() && echo->output() == ~echo->input() ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
  fmt::print(stderr, "{}\n", error.what());
  return EXIT_FAILURE;
}
