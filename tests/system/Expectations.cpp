/*
 * Waits for the stages of a switchover to end and for the agent to recover, then holds each card's
 * socket, switchover mark, ports and pins against what the Card records. A deviation passes only
 * with an excuse. Then all excuses are withdrawn, and the cards that needed one are power-cycled
 * and inspected again, so that whatever is still wrong is a failure. Last come a period in which
 * nothing may pile up and the end of the agent.
 */
#include "Expectations.h"

#include <filesystem>

#include "Client.h"
#include "chip/mrpc/Driver.h"

namespace Faults {
namespace {

/// From the end of any stages. The longest road is a late command and the poll that sees its end
/// (20 s), a bind that is slow (8 s), and a retry (5 s).
constexpr Nubo::Duration recoveryTime = 35.0;
/// A power cycle, and the bring-up after it.
constexpr Nubo::Duration restartTime = 5.0;
/// Long enough for every monitor to poll.
constexpr Nubo::Duration quietTime = 5.0;

class Inspection {
 public:
  Inspection(World& world, Card& card) : world_(world), card_(card) {}

  /// Returns whether anything had to be excused.
  bool run() {
    SCOPED_TRACE(card_.sw.name);
    expectService();
    expect(!hasSwitchoverMark(card_), world_.excuses.forMark(card_),
           "the mark of a switchover is still set");
    // Ports and pins are held only against an agent whose supervisor is in charge.
    if (!world_.isInCharge()) return excused_;
    for (const Port& port : card_.ports) expectPort(port);
    for (const Pin& pin : card_.pins) expectPin(pin);
    return excused_;
  }

 private:
  // True only when all is right. An excused deviation gives false too, so the callers count as
  // checked just what was found right.
  bool expect(bool right, std::optional<Sight> excuse, const Nubo::String& complaint) {
    if (right) return true;
    if (!excuse) {
      ADD_FAILURE() << complaint;
      return false;
    }
    world_.note("{}: {} ({})", card_.sw.name, complaint, *excuse);
    ++world_.tally[*excuse];
    excused_ = true;
    return false;
  }

  void expectService() {
    const auto driver = driverOf(card_);
    ASSERT_TRUE(driver && card_.sw.status() && card_.sw.status()->inService());

    const Client client(card_.chip);
    // An echo inverts its payload: 1, 2, 3, 4 has to come back as 0xFE, 0xFD, 0xFC, 0xFB.
    client.send({0x41, 0, 0, 0, 1, 2, 3, 4});
    world_.runFor(0);
    EXPECT_EQ(client.receive(12), (Client::Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFD, 0xFC, 0xFB}));
    EXPECT_EQ(driver->mrpcDriver()->rqs(), 0U);
    ++world_.tally[Sight::socketChecked];
  }

  void expectPort(const Port& port) {
    const auto binding = port.hardware.binding();
    // The && spares a port with a wrong binding a second complaint, or a second excuse, for its
    // link.
    if (expect(port.disabled ? !binding : binding == port.binding,
               world_.excuses.forBinding(card_, port),
               fmt::format("{} is not {}", port.bridge, port.disabled ? "unbound" : "bound")) &&
        expect(port.hardware.linkUp() != port.disabled, world_.excuses.forLink(card_, port),
               fmt::format("{} has no link", port.bridge))) {
      ++world_.tally[Sight::portChecked];
    }
  }

  void expectPin(const Pin& pin) {
    U32 levels = 0;
    for (std::size_t bit = 0; bit < pin.lines.size(); ++bit) {
      levels |= U32{card_.chip.pin(pin.lines[bit]).value} << bit;
    }
    const auto status = world_.rig.pinStatus(pin.name());
    ASSERT_TRUE(status) << pin.name() << " has no status";
    // The recorded value may have more bits than the pin: under a mask of 3, 13 becomes 1.
    const U32 wanted = pin.value & pin.mask();
    if (expect(pin.polarized(levels) == wanted && status->value() == wanted,
               world_.excuses.forPin(card_, pin),
               fmt::format("{} should be {:#x}, is {:#x} and shows {:#x}", pin.name(), wanted,
                           pin.polarized(levels), status->value()))) {
      ++world_.tally[Sight::pinChecked];
    }
  }

  World& world_;
  Card& card_;
  bool excused_ = false;
};

/// Nothing goes on but the monitors' polls, and nothing piles up.
void expectQuiet(World& world) {
  world.runFor(0);
  for (Card& card : world.cards) card.chip.mailbox().recordingIs(true);
  const auto nodes = Nubo::Node::liveCount();
  const auto messages = world.story().size();
  world.runFor(quietTime);

  EXPECT_LE(Nubo::Node::liveCount(), nodes);
  EXPECT_EQ(world.story().size(), messages) << world.story().back();
  // Five seconds hold at most six polls of the events and three of the inputs, so a card with four
  // ports may see 6 + 3 + 8 = 17 commands.
  for (Card& card : world.cards) {
    // Events every second, inputs every other, and each port's training once.
    EXPECT_LE(card.chip.mailbox().commands().size(), 6 + 3 + 2 * card.ports.size()) << card.sw.name;
  }
}

}  // namespace

void expectRecovery(World& world) {
  const auto& stages = *world.rig.framework.switchover();
  // The limit turns stages that never end into a failure instead of an endless loop.
  for (int waited = 0; stages.running(); ++waited) {
    ASSERT_LE(waited, AgentBase::StageRunner::stageDeadline);
    world.runFor(1.0);
  }
  world.runFor(recoveryTime);

  world.note("all should be well");
  std::vector<Card*> excused;
  for (Card& card : world.cards) {
    if (Inspection(world, card).run()) excused.push_back(&card);
  }
  // Excuses go for all cards at once, so this waits until the last card has had its first
  // inspection.
  world.excuses.clear();
  for (Card* card : excused) world.powerCycle(*card);
  if (!excused.empty()) world.runFor(restartTime);
  for (Card* card : excused) Inspection(world, *card).run();
  expectQuiet(world);

  world.stopAgent();
  EXPECT_TRUE(std::filesystem::is_empty(Microsemi::MRPC::SocketFile::baseDir()));
}

}  // namespace Faults
