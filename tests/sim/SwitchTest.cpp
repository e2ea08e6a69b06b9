// The other tests are only as strict as the simulated switch is.
#include "sim/Switch.h"
#include "support/Sandbox.h"

namespace Sim {
namespace {

using testing::ElementsAre;

// Drives the simulated switch through its registers and uses the simulation's own interface to set
// up state and check it. chip is declared before gas because gas is opened from it. The
// constructor body plugs the switch in before a derived fixture opens its windows by address.
class SwitchTest : public Testing::SandboxTest {
 protected:
  SwitchTest() { chip.plugIn(); }

  static Nubo::Ptr<Fru::HamImpl> open(Inventory::PciAddress address, const char* resource) {
    return Nubo::make<Fru::PciHam>("window", 0, 0x800000, resource, "", "", address,
                                   Inventory::PciId(), true)
        ->hamImpl();
  }
  static void wait(Nubo::Duration duration) { Oxel::ActivityFacility::clock()->sleep(duration); }

  /// Returns the result.
  U32 command(U16 code, U32 input) {
    gas->write<U32>(0, input);
    // The input must already be in place, because this write starts the command: code 0x777 goes
    // out as 0x10777. Nothing waits here, so with a slow mailbox the result read next belongs to a
    // command that is still running.
    gas->write<U32>(0x800, 0x10000 | code);
    return gas->read<U32>(0x808);
  }
  U32 status() { return gas->read<U32>(0x804); }
  U32 output(U32 offset = 0) { return gas->read<U32>(0x400 + offset); }

  Switch chip;
  Nubo::Ptr<Fru::HamImpl> gas = chip.open({"gas", 0, Gas::size, "resource0", {0, 3, 0, 1}});
};

TEST_F(SwitchTest, MailboxNeverShowsIdleOrThePreviousAnswerAfterACommand) {
  chip.mailbox().behaviourIs(Behaviour::slow(0.5));
  // The answers are the complements, 0xEDCBA987 and then 0xFFFF0000, so the old answer cannot pass
  // for the new one. The second pass starts with status 2 left over from the first.
  for (const U32 word : {0x12345678U, 0x0000FFFFU}) {
    command(Mrpc::echo, word);
    EXPECT_EQ(status(), 1U);
    wait(0.49);
    EXPECT_EQ(status(), 1U);
    wait(0.02);
    EXPECT_EQ(status(), 2U);
    EXPECT_EQ(output(), ~word);
  }
  chip.mailbox().behaviourDel();
  EXPECT_NE(command(0x777, 0), 0U);
  EXPECT_EQ(status(), 2U);
  EXPECT_TRUE(chip.mailbox().commands().empty());
}

TEST_F(SwitchTest, AFaultMeetsOnlyTheChosenCommand) {
  // Only echoes whose input starts with 0x01 are counted, so the echo of 2 is passed over and the
  // second match is the third command.
  chip.mailbox().behaviourIs(Behaviour::refusing(9), nth(2, matching(Mrpc::echo, {0x01})));
  const std::array results{command(Mrpc::echo, 1), command(Mrpc::echo, 2), command(Mrpc::echo, 1),
                           command(Mrpc::echo, 1)};
  EXPECT_THAT(results, ElementsAre(0, 0, 9, 0));
}

TEST_F(SwitchTest, BindingTakesTimeAndTheLinkFollowsLinkControl) {
  // Requests are packed from the low byte up: 0x0C02 asks about port 12, and 0x0C040100 binds port
  // 12 to bridge 4 of partition 1. The comma runs the command for its effect and yields the output
  // word at offset 4.
  const auto portInfo = [&] { return command(Mrpc::portPartition, 0x0C02), output(4); };
  const U32 header = chip.bridgeHeader({1, 4});
  const auto linkActive = [&] { return (gas->read<U16>(header + 0x52) & 0x2000) != 0; };

  EXPECT_EQ(command(Mrpc::portPartition, 0x0C040100), 0U);
  // Port 0x0C is still binding and shows 0xFF for both partition and bridge; after the wait they
  // read 1 and 4.
  EXPECT_EQ(portInfo(), 0x02FFFF0CU);
  EXPECT_EQ(command(Mrpc::portPartition, 0x0D040100), 7U);
  wait(1);
  EXPECT_EQ(portInfo(), 0x1004010CU);
  EXPECT_TRUE(linkActive());

  EXPECT_EQ(command(Mrpc::portPartition, 0x0C050100), 1U);
  // Before the wait this same request got 7, because another binding was under way. Now it gets 2,
  // because bridge 4 is taken.
  EXPECT_EQ(command(Mrpc::portPartition, 0x0D040100), 2U);
  EXPECT_EQ(command(Mrpc::portPartition, 0x00040101), 10U);
  EXPECT_EQ(command(Mrpc::portPartition, 0x02040201), 11U);

  // Bit 4 of Link Control disables the link. Link Status follows with a delay, not at the write.
  gas->write<U16>(header + 0x50, 0x10);
  EXPECT_TRUE(linkActive());
  wait(1);
  EXPECT_FALSE(linkActive());
}

TEST_F(SwitchTest, WindowsWithoutHardwareReadAllOnes) {
  EXPECT_EQ(open({0, 4, 0, 1}, "resource0")->read<U32>(0x1008), 0xFFFFFFFF);

  std::optional<Switch> other(std::in_place);
  other->plugIn();
  const auto window = open({0, 3, 0, 1}, "resource0");
  EXPECT_EQ(window->read<U8>(0x1008), 1);
  // The window was found by address, so it outlives the switch it reached. The fixture's chip
  // still exists but does not take over the address.
  other.reset();
  EXPECT_EQ(window->read<U8>(0x1008), 0xFF);
}

class TranslationTest : public SwitchTest {
 protected:
  static constexpr U32 control = 0x16000;
  /// The three words of the BAR setup, and two requester rows.
  using Program = std::array<U64, 5>;
  // The extent 0x400016 is 4 MiB with its log2, 22, in the low bits. The base ends in 2 for the
  // peer's partition, and the first row has host ID 8 in its upper half.
  static constexpr Program sound{0x1D, 0x400016, 0x1C0000002, 0x00080021, 0x0A010023};

  TranslationTest() {
    chip.ntb().hostId = 0x0008;
    chip.port(12).bindingIs(Binding{2, 4});
    chip.devices()["nic"] = {.name = "nic", .port = 12, .peerBase = 0x1C0000000};
    gas->write<U16>(chip.endpointHeader(2) + 0x04, 0x6);
    gas->write<U16>(chip.bridgeHeader({2, 4}) + 0x1C2, 0);
  }

  void operate(U16 operation) {
    gas->write<U16>(control + 4, operation);
    wait(0.001);
  }
  void write(const Program& program) {
    // The words are written between operations 1 and 2, and they do not translate until 2 has run.
    operate(1);
    gas->write<U32>(control + 0x60, static_cast<U32>(program[0]));
    gas->write<U32>(control + 0x64, static_cast<U32>(program[1]));
    gas->write<U64>(control + 0x68, program[2]);
    gas->write<U32>(control + 0x400, static_cast<U32>(program[3]));
    gas->write<U32>(control + 0x404, static_cast<U32>(program[4]));
  }
  void configure(const Program& program) {
    write(program);
    operate(2);
  }
  bool reachesDevice() { return bar2->read<U32>(DeviceRegs::id) == DeviceRegs::signature; }

  Nubo::Ptr<Fru::HamImpl> bar2 = open({0, 3, 0, 1}, "resource2");
};

TEST_F(TranslationTest, NeedsTheConfigureOperationAndEveryBitRight) {
  write(sound);
  EXPECT_FALSE(reachesDevice());
  operate(2);
  EXPECT_TRUE(reachesDevice());

  for (std::size_t word = 0; word < sound.size(); ++word) {
    // The base is the one 64-bit word, which makes 192 single-bit faults in all.
    for (int bit = 0; bit < (word == 2 ? 64 : 32); ++bit) {
      auto program = sound;
      program[word] ^= U64{1} << bit;
      configure(program);
      EXPECT_FALSE(reachesDevice()) << "word " << word << " bit " << bit;
    }
  }
}

TEST_F(TranslationTest, NeedsThePeersBridgesAcquired) {
  configure(sound);
  // Bit 3 of ACS control redirects completions, so a read through the window gets no answer.
  gas->write<U16>(chip.bridgeHeader({2, 4}) + 0x1C2, 0x8);
  EXPECT_FALSE(reachesDevice());

  // This leaves memory decoding on but takes bus mastering away, which stops writes as well.
  gas->write<U16>(chip.endpointHeader(2) + 0x04, 0x2);
  bar2->write<U32>(DeviceRegs::dmaControl, 0);
  EXPECT_TRUE(chip.device("nic").dmaRunning);
}

TEST_F(TranslationTest, ADeviceRecordsAMoveOnlyDuringDma) {
  configure(sound);
  for (const bool running : {false, true}) {
    // The unbind below undoes this binding, so each pass needs a new one. The stopped case runs
    // first, before any move under DMA has happened.
    chip.port(12).bindingIs(Binding{2, 4});
    bar2->write<U32>(DeviceRegs::dmaControl, running);
    EXPECT_EQ(command(Mrpc::portPartition, 0x02040201), 0U);
    wait(1);
    EXPECT_EQ(chip.device("nic").movedDuringDma, running);
    EXPECT_FALSE(reachesDevice());
  }
}

}  // namespace
}  // namespace Sim
