/*
 * Runs the GPIO state machines against a simulated switch and judges them by the commands that
 * reach its mailbox, the levels on its pins and the entries in a status directory. Board holds the
 * switch, the directories and the machines. A test changes the configuration through addPin or
 * drive, lets time pass with run, and compares the returned commands with those it expects. Each
 * run starts a fresh record, so a bare run() also discards the start-up checks before the part
 * that matters.
 */
#include "chip/MEP.h"
#include "chip/mrpc/MmioDriver.h"
#include "chip/mrpc/commands/Gpio.h"
#include "pm853x/gpio/GpioDirSm.h"
#include "sim/Switch.h"
#include "support/AgentRig.h"
#include "support/Sandbox.h"

namespace Tarnwell::GPIO {
namespace {

namespace MRPC = Microsemi::MRPC;
using Nubo::Ptr;
using Nubo::String;
using Sim::Behaviour;
using testing::ElementsAre;
using testing::IsEmpty;
using ActiveType = VarnPinInit::ActiveType;
using Direction = VarnPinInit::Direction;
using Wiring = Sim::Pin::Direction;
using State = PinSm::State;

constexpr auto input = Direction::input;
constexpr auto output = Direction::output;

// These are the first byte of a command. run() uses the values 0 to 2 as an index into its table
// of names, and the failure test uses them as positions in the sequence of commands, so the
// numbers matter.
enum SubCommand : U8 { getDirection = 0, getPolarity = 1, getValue = 2, setValue = 3, poll = 7 };

Sim::Filter every(SubCommand subCommand) { return Sim::matching(2, {subCommand}); }
// The bytes follow the layout that run() decodes, with the low byte of the pin number third. A U8
// cannot name a pin above 255.
Sim::Filter every(SubCommand subCommand, U8 pin) { return Sim::matching(2, {subCommand, 0, pin}); }

/// One switch with its GPIO machines, which start with no pins.
struct Board {
  Board() {
    chip.plugIn();
    chip.mailbox().recordingIs(true);
    // Commands take a moment, so that a machine which never stops sending fails instead of hanging.
    chip.mailbox().behaviourIs(Behaviour::slow(0.0005));
    driver = MRPC::mmioDriverFactory(
        Microsemi::MEP::fromUpstreamBrAddr(chip.upstreamBridge())->mrpcRegs());
    start();
  }

  // Hands over the members as they are now, so a test that swaps the driver or a directory must
  // call this again. The successor is built while the old machines still exist, because the
  // assignment comes after the factory has returned.
  void start() {
    gpio = GpioDirSm::GpioDirSmIs(swConfig, configDir, statusDir, gpioConfig, driver);
  }

  /// An entry that is not in the configuration yet. Its lines are wired to suit it.
  Ptr<VarnPinInit> makePin(const String& name, Direction direction, U8 pinId, U8 bitCount = 1) {
    auto pinInit = Nubo::make<VarnPinInit>(name);
    pinInit->pinNameIs("NET");
    pinInit->directionIs(direction);
    pinInit->pinIdIs(pinId);
    pinInit->bitCountIs(bitCount);
    for (U16 line = pinId; line < pinId + bitCount; ++line) {
      chip.pin(line).direction = direction == output ? Wiring::Output : Wiring::Input;
    }
    return pinInit;
  }

  // Setters chained to the result change an entry that is already in the configuration. They still
  // come before the next run(), and so before the answer to the first check.
  Ptr<VarnPinInit> addPin(const String& name, Direction direction, U8 pinId, U8 bitCount = 1) {
    auto pinInit = makePin(name, direction, pinId, bitCount);
    swConfig->pinInitIs(pinInit);
    return pinInit;
  }

  /// Puts a new configuration entry in place of any other.
  Ptr<VarnPinConfig> drive(const String& name, U32 value) const {
    // The entry is filled in before it enters the directory. Its generation stays at the default,
    // so a pin with another genId does not follow it.
    auto pinConfig = Nubo::make<VarnPinConfig>(name);
    pinConfig->valueIs(value);
    pinConfig->readyIs(true);
    configDir->entityIs(pinConfig);
    return pinConfig;
  }

  Ptr<VarnPinStatus> status(const String& name) const {
    return statusDir->entityPtr<VarnPinStatus>(name);
  }
  // Needs a status entry of the right type, since status() gives null for a missing or foreign
  // one.
  U32 value(const String& name) const { return status(name)->value(); }
  State state(const String& name) const { return gpio->pinSm(name)->state(); }

  // Pin first + i becomes bit i, so levels 1, 0, 1 on pins 10 to 12 give 0b101. These are the
  // levels on the switch, without regard to activeType. A count above 32 would shift out of range.
  U32 levels(U16 first, U16 count = 1) {
    U32 bits = 0;
    for (U16 i = 0; i < count; ++i) bits |= U32{chip.pin(first + i).value} << i;
    return bits;
  }
  void levelsIs(U16 first, U16 count, U32 bits) {
    for (U16 i = 0; i < count; ++i) chip.pin(first + i).value = ((bits >> i) & 1U) != 0;
  }

  /// Lets time pass, and returns the commands that reached the switch meanwhile.
  std::vector<String> run(Nubo::Duration duration = 0.5) {
    Oxel::activityManager().runFor(duration);
    std::vector<String> texts;
    for (const auto& command : chip.mailbox().commands()) {
      const auto& bytes = command.input;
      // The pin number is little-endian: bytes 0x2C and 0x01 give 300. It is taken from polls too,
      // so a recorded command needs at least four bytes, or at() throws.
      const int pin = bytes.at(2) | bytes.at(3) << 8;
      const std::array names{"direction", "polarity", "get"};
      // A sub-command outside the enumeration falls through to names.at(), which throws instead of
      // giving it a wrong name.
      texts.push_back(bytes[0] == poll       ? "poll"
                      : bytes[0] == setValue ? fmt::format("set {}={}", pin, bytes.at(4))
                                             : fmt::format("{} {}", names.at(bytes[0]), pin));
    }
    chip.mailbox().recordingIs(true);
    return texts;
  }

  // Other commands keep the behaviour they had. Counting starts here, so polls that were sent
  // earlier do not use up the one occurrence. A filter that counts by itself, such as nth(2,
  // every(poll)), moves the effect to a later command.
  void once(const Behaviour& behaviour, const Sim::Filter& filter) {
    chip.mailbox().behaviourIs(behaviour, Sim::nth(1, filter));
  }

  Sim::Switch chip;
  Ptr<GpioDirSm::SwitchConfig> swConfig = Nubo::make<GpioDirSm::SwitchConfig>("switch");
  Ptr<GpioDirSm::GpioConfig> gpioConfig = Nubo::make<GpioDirSm::GpioConfig>("switch");
  Ptr<Oxel::Dir> configDir = Nubo::make<Oxel::Dir>("config");
  Ptr<Oxel::Dir> statusDir = Nubo::make<Oxel::Dir>("status");
  Ptr<MRPC::Driver> driver;
  // Declared last and so destroyed first, while the switch, the driver and the directories are
  // still there.
  Nubo::Child<GpioDirSm> gpio{nullptr};
};

// SandboxTest comes first among the bases, so it is set up before Board creates anything and
// outlives it.
class GpioTest : public Testing::SandboxTest, public Board {};

// Lines

TEST_F(GpioTest, ALineIsCheckedAndReadBeforeItIsWritten) {
  addPin("reset", output, 10);
  drive("reset", 1);
  EXPECT_EQ(state("reset"), State::Init);
  // The line reads 0 and 1 is configured, hence the write. Nothing more follows within the minute,
  // as outputs are not polled.
  EXPECT_THAT(run(60), ElementsAre("direction 10", "polarity 10", "get 10", "set 10=1"));
  EXPECT_EQ(state("reset"), State::Ready);
  EXPECT_EQ(value("reset"), 1U);
  EXPECT_THAT(traces, IsEmpty());
}

TEST_F(GpioTest, ALineThatTheFirmwareSetUpOtherwiseIsReportedOnceAndLeftAlone) {
  const struct {
    Direction direction;
    Sim::Pin wiring;
    const char* message;
  } cases[] = {
      {input,
       {Wiring::Output},
       "PM853X_GPIO_DIRECTION_ERROR: Pin p (NET, pinId 7) direction is Output, "
       "pinInit::direction is input"},
      {output,
       {Wiring::Input},
       "PM853X_GPIO_DIRECTION_ERROR: Pin p (NET, pinId 7) direction is Input, "
       "pinInit::direction is output"},
      {input,
       {Wiring::BiDi},
       "PM853X_GPIO_DIRECTION_ERROR: Pin p (NET, pinId 7) direction is BiDi, "
       "pinInit::direction is input"},
      {output,
       {Wiring::Output, true},
       "PM853X_GPIO_POLARITY_ERROR: Pin p (NET, pinId 7) polarity is Inverted, "
       "pinInit::activeType is activeLow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    logs.clear();
    addPin("p", c.direction, 7)->activeTypeIs(ActiveType::activeLow);
    // addPin has just wired the line to suit the entry, so the wrong wiring has to come after it.
    chip.pin(7) = c.wiring;
    drive("p", 1);
    // A wrong direction ends the checks at the first command, an inverted line at the second.
    // Inversion in the switch is refused even for an activeLow pin, whose value the machines
    // invert themselves. The long run shows that there is no retry.
    EXPECT_EQ(run(60).size(), c.wiring.inverted ? 2U : 1U);
    EXPECT_EQ(state("p"), State::Misconfigured);
    EXPECT_EQ(value("p"), 0U);
    EXPECT_THAT(logs, ElementsAre(c.message));
  }
}

TEST_F(GpioTest, AnyFailedCommandRestartsTheChecksAfterFiveSeconds) {
  drive("p", 1);
  for (const auto& failure : {Behaviour::refusing(0x5003), Behaviour::error()}) {
    for (const auto command : {getDirection, getPolarity, getValue, setValue}) {
      SCOPED_TRACE(int{command});
      // The previous round left the line at 1. Read back like that, it would match the
      // configuration and no write would follow.
      levelsIs(4, 1, 0);
      swConfig->pinInitDel("p");
      // Set after the old pin is gone and before the new one is added, so that the failure hits a
      // command of the new pin.
      once(failure, every(command));
      addPin("p", output, 4);
      // The failing command is counted too: getDirection is 0 and gives 1 command, setValue is 3
      // and gives 4. The retry is due after 5 seconds, between this run and the next, which ends
      // at 5.1.
      EXPECT_EQ(run(4.9).size(), command + 1U);
      EXPECT_EQ(state("p"), State::Failed);
      // A failed write does not count as the line's value, so the line is still known as 0 here.
      EXPECT_EQ(gpio->pinSm("p")->gpio(0)->pinValue().value(), 0);
      EXPECT_THAT(run(0.2), ElementsAre("direction 4", "polarity 4", "get 4", "set 4=1"));
      EXPECT_EQ(value("p"), 1U);
    }
  }
  EXPECT_THAT(logs, IsEmpty());
}

TEST_F(GpioTest, AWriteThatTimesOutAndThenTakesEffectIsReadBackAndUndone) {
  // It ends before the line's retry in one case, and after it in the other.
  for (const auto lateness : {1.0, 20.0}) {
    addPin("p", output, 4);
    const auto pinConfig = drive("p", 0);
    run();
    once(Behaviour::stuck(), every(setValue));
    pinConfig->valueIs(1);
    ASSERT_TRUE(loop.runUntil([&] { return state("p") == State::Failed; }, 16));
    // The configuration is back at the last value known to have been written. Comparing those two
    // would show no difference, so only reading the line again reveals the late write.
    pinConfig->valueIs(0);
    EXPECT_THAT(run(lateness), ElementsAre("set 4=1"));

    // The stuck command takes effect only now and raises the line, although 0 is wanted. The new
    // checks read 1 and bring it back down.
    chip.mailbox().finish();
    EXPECT_EQ(levels(4), 1U);
    EXPECT_THAT(run(30), ElementsAre("direction 4", "polarity 4", "get 4", "set 4=0"));
    EXPECT_EQ(levels(4), 0U);
  }
}

// Pins

TEST_F(GpioTest, APinIsAsBadAsItsWorstLineAndPublishesNothingUntilAllAreReady) {
  levelsIs(0, 6, 0b111111);
  addPin("failed", input, 0, 3);
  addPin("wrong", input, 3, 3);
  chip.pin(5).inverted = true;
  once(Behaviour::error(), every(getValue, 1));
  once(Behaviour::error(), every(getValue, 3));
  run(4);
  EXPECT_EQ(state("failed"), State::Failed);
  EXPECT_EQ(state("wrong"), State::Misconfigured);
  EXPECT_EQ(value("failed"), 0U);

  // The retry after 5 seconds lies within this run. It completes the first pin, which then shows
  // all three bits at once.
  run(4);
  EXPECT_EQ(value("failed"), 0b111U);
  EXPECT_EQ(value("wrong"), 0U);
}

TEST_F(GpioTest, AValueIsSpreadOverTheLinesAndWrittenOnce) {
  // For activeLow the lines get the inverted value, cut to the bit count: 0b110 on three lines
  // becomes 0b001, and 0xF1 on two lines becomes 0b10. The published value is inverted back, which
  // gives 0b01 for the latter.
  const struct {
    U8 bitCount;
    ActiveType activeType;
    U32 configured, levels, published;
  } cases[] = {
      {3, ActiveType::activeHigh, 0b110, 0b110, 0b110},
      {3, ActiveType::activeLow, 0b110, 0b001, 0b110},
      {3, ActiveType{2}, 0b100, 0b100, 0b100},
      {32, ActiveType::activeLow, 0x8000F001, 0x7FFF0FFE, 0x8000F001},
      // Bits that have no line do not count.
      {2, ActiveType::activeHigh, 0xF1, 0b01, 0b01},
      {2, ActiveType::activeLow, 0xF1, 0b10, 0b01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    levelsIs(10, 32, 0);
    // Otherwise the new pin would find the value of the previous case during its start-up.
    configDir->deleteEntity("p");
    addPin("p", output, 10, c.bitCount)->activeTypeIs(c.activeType);
    run();
    drive("p", c.configured);
    // A new value is written to all lines of the pin, including those that already have the right
    // level.
    EXPECT_EQ(run().size(), c.bitCount);
    // Compares 32 pins whatever the bit count, which shows that the pins after the last line stay
    // at 0.
    EXPECT_EQ(levels(10, 32), c.levels);
    EXPECT_EQ(value("p"), c.published);
  }
}

TEST_F(GpioTest, ThePinMapChoosesTheSwitchPinsAndItsKeysWrapAround) {
  gpioConfig->pinMapIs(255, 959);
  gpioConfig->pinMapIs(0, 300);
  chip.pin(959).direction = chip.pin(300).direction = Wiring::Output;
  // Bit 0 has key 255 and goes to pin 959. Bit 1 would have key 256, which wraps to 0 and goes to
  // pin 300. The value 0b10 therefore clears 959 and sets 300.
  addPin("p", output, 255, 2);
  run();
  gpioConfig->pinMapIs(0, 301);  // Too late for this pin.
  drive("p", 0b10);
  EXPECT_THAT(run(), ElementsAre("set 959=0", "set 300=1"));
}

TEST_F(GpioTest, APinWithoutAProperSetOfLinesGetsNoCommandAndTheOthersGoOn) {
  // Once the map has entries, a key without one leads nowhere, while an empty map, as in the other
  // tests, stands for equal numbers. All 33 keys of "wide" are mapped here, so only its bit count
  // can be the reason to refuse it.
  for (U8 key = 100; key < 140; ++key) gpioConfig->pinMapIs(key, key);
  gpioConfig->pinMapIs(10, 10);
  gpioConfig->pinMapIs(20, 20);
  gpioConfig->pinMapIs(21, 960);
  addPin("unmapped", output, 10, 2);
  addPin("beyond", input, 20, 2);
  addPin("wide", output, 100, 33);
  addPin("empty", output, 100, 0);
  addPin("good", output, 139);
  for (const auto* name : {"unmapped", "wide", "empty", "good"}) drive(name, 1);

  EXPECT_THAT(run(60), ElementsAre("direction 139", "polarity 139", "get 139", "set 139=1"));
  EXPECT_THAT(traces, ElementsAre("unmapped NET refused: pinId 11 maps to no switch pin",
                                  "beyond NET refused: pinId 21 maps to no switch pin",
                                  "wide NET refused: bitCount 33 > 32"));
  // A pin without lines is not refused. It has a machine, which stays in its first state.
  EXPECT_EQ(state("empty"), State::Init);
}

// Outputs

TEST_F(GpioTest, AnOutputWaitsForAReadyValueOfItsOwnGeneration) {
  addPin("p", output, 4, 2)->genIdIs(7);
  run();
  EXPECT_FALSE(gpio->outputPin("p"));
  const auto pinConfig = drive("p", 1);
  EXPECT_THAT(run(), IsEmpty());
  pinConfig->genIdIs(7);
  EXPECT_THAT(run(), ElementsAre("set 4=1", "set 5=0"));

  // Taking the ready flag away first keeps the new value from the lines until the flag returns.
  pinConfig->readyIs(false);
  pinConfig->valueIs(2);
  EXPECT_THAT(run(), IsEmpty());
  pinConfig->readyIs(true);
  EXPECT_THAT(run(), ElementsAre("set 4=0", "set 5=1"));

  // Cut to two lines this would be 0b11, yet no command follows it, and the return to 2 finds the
  // pin at that value already.
  pinConfig->valueIs(0xFFFFFFFF);
  pinConfig->valueIs(2);
  EXPECT_THAT(run(), IsEmpty());
}

TEST_F(GpioTest, OnlyTheLatestValueFollowsAWriteAndNoHalfValueIsPublished) {
  addPin("p", output, 4, 2);
  run();
  std::vector<U32> published;
  const auto watch =
      status("p")->valueChanged().subscriberAdd([&] { published.push_back(value("p")); });
  const auto pinConfig = drive("p", 3);
  EXPECT_EQ(state("p"), State::Busy);
  // The writes for 3 are under way, so 1 is replaced by 0 before the machine looks at the
  // configuration again.
  pinConfig->valueIs(1);
  pinConfig->valueIs(0);
  EXPECT_THAT(run(), ElementsAre("set 4=1", "set 5=1", "set 4=0", "set 5=0"));
  EXPECT_THAT(published, ElementsAre(3, 0));
}

TEST_F(GpioTest, WritesThatCompleteAsTheyAreEnqueuedAreNotRepeated) {
  // Completes each write inside the call that enqueues it, and passes other requests on to the
  // real driver. The machine thus hears that its first line is done before it has enqueued the
  // second, and must not take the remaining lines for a reason to start over.
  struct InstantWrites : MRPC::Driver {
    void handleRq(U32 index) override {
      if (!rqHas(index)) return;
      const auto request = rqDeq();
      if (!Nubo::as<MRPC::GpioSetPinValueRequest>(request)) return others->rqEnq(request);
      ++writes;
      request->completion()->resultIs(0);
      request->completion()->statusIs(MRPC::Status::MRPC_STAT_DONE);
    }
    Ptr<MRPC::Driver> others;
    int writes = 0;
  };
  const auto instant = Nubo::make<InstantWrites>();
  // The real driver moves into others, and start() builds the machines on the replacement.
  instant->others = std::exchange(driver, instant);
  start();
  addPin("p", output, 4, 3);
  run();
  drive("p", 0b111);
  // No time has to pass, because the writes are complete when drive() returns.
  EXPECT_EQ(instant->writes, 3);
  EXPECT_EQ(value("p"), 0b111U);
}

TEST_F(GpioTest, AnotherWriterOfTheStatusNeitherCausesNorPreventsAWrite) {
  addPin("p", output, 4);
  run();
  const auto meddler = status("p")->valueChanged().subscriberAdd([&] { status("p")->valueIs(1); });
  // The status now says 1 while the line is at 0. A machine that took the status for its own
  // record would leave out the first write. Later the subscriber puts 1 back over the published 0,
  // and that must not cause another.
  status("p")->valueIs(1);
  const auto pinConfig = drive("p", 1);
  EXPECT_THAT(run(), ElementsAre("set 4=1"));
  pinConfig->valueIs(0);
  EXPECT_THAT(run(), ElementsAre("set 4=0"));
}

TEST_F(GpioTest, AnOutputFollowsOnlyTheConfigurationEntryThatIsInTheDirectory) {
  addPin("p", output, 4);
  const auto first = drive("p", 0);
  run();
  const auto second = drive("p", 1);
  EXPECT_THAT(run(), ElementsAre("set 4=1"));

  // An entry of another type takes the name. The test still holds both old entries and changes
  // them, but neither is in the directory any more.
  configDir->entityIs(Nubo::make<Oxel::Dir>("p"));
  first->readyIs(false);
  first->readyIs(true);
  second->valueIs(0);
  EXPECT_THAT(run(), IsEmpty());
  EXPECT_FALSE(gpio->outputPin("p"));
}

// Inputs

TEST_F(GpioTest, AllInputsAreSampledByOneCommandEveryTwoSeconds) {
  levelsIs(10, 3, 0b101);
  addPin("high", input, 10, 3);
  addPin("low", input, 10, 3)->activeTypeIs(ActiveType::activeLow);
  drive("high", 0);  // Means nothing for an input.
  EXPECT_THAT(run(), testing::Contains("poll").Times(1));
  EXPECT_EQ(value("high"), 0b101U);
  EXPECT_EQ(value("low"), 0b010U);

  levelsIs(10, 3, 0b011);
  // The first poll came right after the checks, so this ends shortly before the second. The
  // following run contains those at about 2 and 4 seconds.
  EXPECT_THAT(run(1.4), IsEmpty());
  EXPECT_THAT(run(2.2), ElementsAre("poll", "poll"));
  EXPECT_EQ(value("high"), 0b011U);
  EXPECT_EQ(value("low"), 0b100U);

  // The new interval also applies to the wait that is already under way.
  gpio->pollSm()->pollIntervalIs(10);
  EXPECT_THAT(run(9.9), IsEmpty());
  EXPECT_THAT(run(0.2), ElementsAre("poll"));
}

TEST_F(GpioTest, AFailedPollKeepsTheValuesAndIsRepeatedAfterFiveSeconds) {
  addPin("p", input, 4);
  run(1);
  levelsIs(4, 1, 1);
  once(Behaviour::refusing(2), every(poll));
  // The refused poll comes at about 2 seconds and this run ends at 6.9. The repetition is due at
  // about 7, within the next run.
  EXPECT_THAT(run(5.9), ElementsAre("poll"));
  EXPECT_EQ(value("p"), 0U);
  EXPECT_THAT(run(0.2), ElementsAre("poll"));
  EXPECT_EQ(value("p"), 1U);
}

TEST_F(GpioTest, APollThatAnswersAfterItHasTimedOutIsIgnored) {
  addPin("p", input, 4);
  run(1);
  levelsIs(4, 1, 1);
  once(Behaviour::slow(25), every(poll));
  // The second poll gets no answer, so a value of 1 could only come from the late answer to the
  // first.
  once(Behaviour::stuck(), Sim::nth(2, every(poll)));
  EXPECT_THAT(run(35), ElementsAre("poll", "poll"));
  EXPECT_EQ(value("p"), 0U);
  EXPECT_EQ(gpio->pollSm()->state(), PollSm::State::WaitPinStatus);
}

TEST_F(GpioTest, APollReachesOnlyReadyPinsAndTheLinesThatTheSwitchReports) {
  chip.mailbox().behaviourIs(Behaviour::error(), every(getValue, 2));
  levelsIs(7, 2, 0b10);
  addPin("failed", input, 2);
  addPin("p", input, 7, 2);
  run();
  // The switch now reports pins 0 to 7. Bit 0 of "p" is pin 7 and takes its new level 1, while bit
  // 1 is pin 8 and keeps the 1 it had, hence 0b11.
  chip.pinCount = 8;
  levelsIs(2, 1, 1);
  levelsIs(7, 2, 0b01);
  run(2);
  EXPECT_EQ(value("failed"), 0U);
  EXPECT_EQ(value("p"), 0b11U);
  EXPECT_EQ(tracesWith("p NET bitNo 1 not polled: msPinId 8 >= pinCount 8"), 1U);

  swConfig->pinInitDel("p");
  // The failed pin goes on repeating its checks, so there are commands, but with no ready pin
  // there is nothing to poll for.
  EXPECT_THAT(run(30), testing::Not(testing::Contains("poll")));
}

TEST_F(GpioTest, ALineBeyondThePinCountIsTracedOnceUntilTheCountOrThePinChanges) {
  const auto unpolled = [&] { return tracesWith("not polled"); };
  addPin("p", input, 7, 2);
  run();
  chip.pinCount = 8;
  EXPECT_THAT(run(10), testing::Contains("poll").Times(5));
  EXPECT_THAT(traces, ElementsAre("p NET bitNo 1 not polled: msPinId 8 >= pinCount 8"));

  chip.pinCount = 9;
  levelsIs(8, 1, 1);
  run(10);
  EXPECT_EQ(value("p"), 0b10U);
  chip.pinCount = 8;
  run(10);
  EXPECT_EQ(unpolled(), 2U);
  // Both lines, pins 7 and 8, now lie beyond the count. Each is traced again because the count has
  // changed, which makes 2 + 2.
  chip.pinCount = 7;
  run(10);
  EXPECT_EQ(unpolled(), 4U);

  // The lines of a new entry are checked, so only a count that drops later leaves them out.
  chip.pinCount = 960;
  addPin("p", input, 7, 2);
  run();
  chip.pinCount = 8;
  run(10);
  EXPECT_EQ(unpolled(), 5U);
  EXPECT_EQ(traces.size(), 5U);
}

// The directory

TEST_F(GpioTest, ARemovedOrUnusedPinLosesItsStatusAndTheLastInputTakesThePollerAlong) {
  addPin("a", input, 1);
  addPin("b", input, 2);
  addPin("out", output, 3);
  const auto pinConfig = drive("out", 0);
  run();
  swConfig->pinInitDel("a");
  addPin("out", Direction::unused, 3);
  pinConfig->valueIs(1);
  EXPECT_THAT(statusDir->entries(), ElementsAre(testing::Key("b")));
  EXPECT_THAT(run(2), ElementsAre("poll"));

  swConfig->pinInitDel("b");
  // The poller goes with the last input, and adding another brings a new one that polls as soon as
  // the checks are done.
  EXPECT_FALSE(gpio->pollSm());
  EXPECT_THAT(run(60), IsEmpty());
  addPin("a", input, 1);
  EXPECT_THAT(run(), ElementsAre("direction 1", "polarity 1", "get 1", "poll"));
}

TEST_F(GpioTest, APinReplacedUnderItsNameStartsAfreshAndKeepsItsStatusEntity) {
  addPin("p", input, 1);
  drive("p", 1);
  run();
  const auto pinStatus = status("p");
  addPin("p", output, 2);
  EXPECT_THAT(run(10), ElementsAre("direction 2", "polarity 2", "get 2", "set 2=1"));
  addPin("p", input, 3);
  EXPECT_THAT(run(), ElementsAre("direction 3", "polarity 3", "get 3", "poll"));
  // It is the same object, so whoever subscribed to it stays connected across both replacements.
  EXPECT_EQ(status("p"), pinStatus);
}

TEST_F(GpioTest, APinChangedInPlaceKeepsItsLinesAndIsDrivenOnlyWhileItIsAnOutput) {
  const auto out = addPin("out", output, 4, 2);
  const auto in = addPin("in", input, 8);
  // The lines were fixed when the pin was added, so 0b111 still reaches only two of them. Likewise
  // "in" was made as an input, and a new direction does not turn it into an output.
  out->bitCountIs(200);
  in->directionIs(output);
  run();
  drive("in", 1);
  const auto pinConfig = drive("out", 0b111);
  EXPECT_THAT(run(), ElementsAre("set 4=1", "set 5=1"));

  out->directionIs(input);
  pinConfig->valueIs(0);
  EXPECT_THAT(run(), IsEmpty());
}

TEST_F(GpioTest, ASuccessorTakesTheStatusOverEvenWhileItsPredecessorLives) {
  addPin("p", output, 4);
  const auto pinConfig = drive("p", 1);
  run();
  auto predecessor = gpio.get();
  start();
  // Holding the old machines and waking them again leaves two sets at work on one pin.
  predecessor->hasNotificationActiveIs(true);
  EXPECT_EQ(state("p"), State::Init);
  EXPECT_EQ(value("p"), 1U);
  EXPECT_THAT(run(), ElementsAre("direction 4", "polarity 4", "get 4"));

  pinConfig->valueIs(0);
  // One write comes from each set.
  EXPECT_THAT(run(), ElementsAre("set 4=0", "set 4=0"));
  pinConfig->valueIs(1);
  predecessor.reset();
  run();
  // Dropping the machines leaves the status entries behind, unlike removing a pin from the
  // configuration.
  gpio.reset();
  EXPECT_EQ(value("p"), 1U);
}

TEST_F(GpioTest, TwoSwitchesThatNameTheSamePinEachFollowTheirOwnLine) {
  Board other;
  other.configDir = configDir;
  other.statusDir = statusDir;
  // Both boards now share one configuration and one status directory, but each has its own
  // mailbox, and run() reports only the commands of its own. The generation decides which of the
  // two pins follows the entry.
  other.start();
  addPin("p", output, 4);
  other.addPin("p", output, 9)->genIdIs(1);
  const auto pinConfig = drive("p", 1);
  run();
  other.run();
  EXPECT_EQ(other.levels(9), 0U);

  pinConfig->genIdIs(1);
  EXPECT_THAT(other.run(10), ElementsAre("set 9=1"));
  swConfig->pinInitDel("p");  // The status goes with it.
  pinConfig->valueIs(0);
  EXPECT_THAT(other.run(10), ElementsAre("set 9=0"));
  EXPECT_THAT(run(), IsEmpty());
}

TEST_F(GpioTest, AStatusEntryOfAnotherTypeIsLeftAloneAndItsPinRefused) {
  statusDir->createEntity<Oxel::Dir>("p");
  addPin("p", output, 4);
  drive("p", 1);
  EXPECT_THAT(run(), IsEmpty());
  EXPECT_EQ(tracesWith("p NET refused"), 1U);
  swConfig->pinInitDel("p");
  EXPECT_TRUE(statusDir->entityPtr<Oxel::Dir>("p"));
}

TEST_F(GpioTest, OnlyWhatNeedsAnAbsentDirectoryIsSkipped) {
  gpio.reset();
  levelsIs(1, 1, 1);
  addPin("in", input, 1);
  addPin("out", output, 2);
  drive("out", 1);

  // Without a configuration directory inputs still work and outputs are not driven. Without a pin
  // map, pinId 1 means pin 1.
  gpio = GpioDirSm::GpioDirSmIs(swConfig, nullptr, statusDir, nullptr, driver);
  run();
  EXPECT_EQ(value("in"), 1U);
  EXPECT_EQ(levels(2), 0U);

  // Without a status directory no pin sends anything, and removing one must cope with that too.
  gpio = GpioDirSm::GpioDirSmIs(swConfig, configDir, nullptr, nullptr, driver);
  swConfig->pinInitDel("in");
  EXPECT_THAT(run(10), IsEmpty());
}

// Lifetimes

TEST_F(GpioTest, ThePinsOrAllOfGpioMayGoFromInsideAnyStatusNotification) {
  const std::function<void()> removals[] = {
      [&] {
        for (const auto* name : {"a", "b", "out"}) swConfig->pinInitDel(name);
      },
      [&] { gpio.reset(); },
  };
  for (const auto& remove : removals) {
    // Three entries are made, three values read, one written and two polled.
    for (int moment = 1; moment <= 9; ++moment) {
      SCOPED_TRACE(moment);
      int notifications = 0;
      std::size_t queued = 0;
      const auto count = [&] {
        if (++notifications != moment) return;
        remove();
        // Requests that are already with the driver can still reach the switch. Restarting the
        // record here lets the later count be compared with exactly those.
        queued = driver->rqs();
        chip.mailbox().recordingIs(true);
      };
      std::vector<Nubo::Subscription> watches;
      statusDir = Nubo::make<Oxel::Dir>("status");
      watches.push_back(statusDir->entryChanged().subscriberAdd([&](const String& name) {
        // A removed entry is announced as well, and then there is nothing to subscribe to.
        if (!status(name)) return;
        watches.push_back(status(name)->valueChanged().subscriberAdd(count));
        count();
      }));
      swConfig = Nubo::make<GpioDirSm::SwitchConfig>("switch");
      start();
      levelsIs(1, 3, 0b111);
      drive("out", 0);
      for (const auto& pin :
           {makePin("a", input, 1), makePin("b", input, 2), makePin("out", output, 3)}) {
        // Adding a pin after the removal would make new entries and spoil the count.
        if (notifications < moment) swConfig->pinInitIs(pin);
      }
      // Uses the loop directly, because run() would restart the record and lose what was sent
      // since the removal.
      loop.runFor(1);
      levelsIs(1, 2, 0);

      const auto sentSinceRemoval = run(60);
      EXPECT_EQ(sentSinceRemoval.size(), queued);
      EXPECT_EQ(notifications, moment);
      EXPECT_EQ(Oxel::ActivityFacility::clock()->armedTimers(), 0U);
    }
  }
}

TEST_F(GpioTest, MachinesThatAreStillHeldDoNothingOnceTheirPinIsRemoved) {
  addPin("p", output, 4);
  const auto pinConfig = drive("p", 0);
  run();
  const auto held = gpio->outputPin("p");
  const auto pinStatus = status("p");
  pinConfig->valueIs(1);
  swConfig->pinInitDel("p");
  gpio.reset();
  pinConfig->valueIs(0);
  // The write was with the driver before the pin went, so it still reaches the switch. Its
  // completion no longer touches the status, and the later value is ignored.
  EXPECT_THAT(run(60), ElementsAre("set 4=1"));
  EXPECT_EQ(pinStatus->value(), 0U);
}

// In the agent

using GpioAgentTest = Testing::SandboxTest;

TEST_F(GpioAgentTest, AReplacedPinMapTakesEffectWhenTheAgentNextBecomesActive) {
  Testing::AgentRig rig(Testing::Role::ActiveSlice);
  auto& sw = rig.addSwitch(1);
  sw.addOutputPin("p", 4);
  rig.pinConfig("p")->valueIs(1);
  rig.launch();
  loop.runFor(1);
  EXPECT_TRUE(sw.chip().pin(4).value);

  const auto gpioConfig = Nubo::make<GpioDirSm::GpioConfig>(sw.name);
  gpioConfig->pinMapIs(4, 500);
  sw.chip().pin(500).direction = Wiring::Output;
  // This puts a new object in place while the agent is active. The pin keeps its old line until
  // the agent has been on standby and comes back.
  sw.msConfig->gpioConfigIs(gpioConfig);
  rig.redundancy->modeIs(Redundancy::RedundancyMode::standby);
  loop.runFor(1);
  EXPECT_FALSE(sw.chip().pin(500).value);
  rig.redundancy->modeIs(Redundancy::RedundancyMode::active);
  loop.runFor(1);
  EXPECT_TRUE(sw.chip().pin(500).value);
}

}  // namespace
}  // namespace Tarnwell::GPIO
