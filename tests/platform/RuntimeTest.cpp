/*
 * Tests the object runtime: attributes that publish changes to subscribers, ownership between
 * nodes, and the text and bit-field forms of enumerations, records and registers. The publishing
 * tests attach reactors to one source and change its level; a reactor runs its action and then
 * records the old value. Most of the actions drop, remove or add nodes while a change is still
 * being delivered.
 */
#include <sstream>

#include "platform/runtime/Attribute.h"
#include "platform/runtime/Child.h"
#include "platform/runtime/Enum.h"
#include "platform/runtime/Record.h"
#include "platform/runtime/Value.h"
#include "support/RangeError.h"
#include "support/Sandbox.h"

namespace Nubo {
namespace {

using testing::ElementsAre;
using Testing::raises;

struct Source : Node {
  NUBO_ATTRIBUTE(int, level);
};

/// A reactor that runs `action` when the level of a source changes.
struct Reactor : Node {
  explicit Reactor(const Source& source, std::function<void(int)> action = {})
      : action(std::move(action)),
        levelChanged(source.levelChanged().subscriberAdd(this, &Reactor::handleLevel)) {}

  void handleLevel(int old) {
    if (action) action(old);
    heard.push_back(old);  // The sanitizers see it if the reactor has gone meanwhile.
  }

  std::function<void(int)> action;
  std::vector<int> heard;
  // Declared after action and heard, so both exist before the first notification can arrive and
  // outlive the subscription.
  Subscription levelChanged;
  Child<Reactor> child{this};
  Children<int, Reactor> children{this};
};

class Publishing : public Testing::SandboxTest {
 protected:
  Ptr<Source> source = make<Source>();
};

TEST_F(Publishing, CarriesTheOldValueAndIgnoresAnUnchangedOne) {
  const auto reactor = make<Reactor>(*source);
  for (const int level : {3, 3, 5}) source->levelIs(level);
  // A change made while the reactor is inactive is lost, not kept for later: the step from 5 to 6
  // is missing, and the next old value heard is 6.
  reactor->hasNotificationActiveIs(false);
  source->levelIs(6);
  reactor->hasNotificationActiveIs(true);
  source->levelIs(7);
  EXPECT_THAT(reactor->heard, ElementsAre(0, 3, 6));
}

TEST_F(Publishing, ReachesAReactorDuringItsConstructionButNotItsDestruction) {
  struct Writer : Reactor {
    Writer(Source& source, int& calls)
        : Reactor(source, [&calls](int) { ++calls; }), source(source) {
      source.levelIs(1);
    }
    // The base class still holds its subscription at this point, yet the change must not reach an
    // object under destruction; calls stays at 1.
    ~Writer() override { source.levelIs(2); }
    Source& source;
  };
  int calls = 0;
  make<Writer>(*source, calls);
  EXPECT_EQ(calls, 1);
}

TEST_F(Publishing, SurvivesSubscribersComingAndGoing) {
  Ptr<Reactor> first;
  Ptr<Reactor> destroyed;
  Ptr<Reactor> unsubscribed;
  Ptr<Reactor> added;
  // Runs during delivery. The reactor gives up its own subscription and last owner, then destroys
  // one later subscriber and unsubscribes another, neither of which may be called any more.
  first = make<Reactor>(*source, [&](int) {
    first->levelChanged.reset();
    first.reset();
    destroyed.reset();
    unsubscribed->levelChanged.reset();
    // Subscribed in the middle of a delivery, it misses the current change and hears the next one,
    // whose old value is 1.
    added = make<Reactor>(*source);
  });
  destroyed = make<Reactor>(*source, [](int) { ADD_FAILURE(); });
  unsubscribed = make<Reactor>(*source, [](int) { ADD_FAILURE(); });
  const auto last = make<Reactor>(*source);

  source->levelIs(1);
  source->levelIs(2);
  EXPECT_THAT(last->heard, ElementsAre(0, 1));
  EXPECT_THAT(added->heard, ElementsAre(1));
}

TEST_F(Publishing, KeepsThePublisherAliveForEveryHandler) {
  // Drops the last outside owner of the source while it is publishing; the second reactor must
  // still be served.
  const auto first = make<Reactor>(*source, [&](int) { source.reset(); });
  const auto second = make<Reactor>(*source);
  source->levelIs(1);
  EXPECT_THAT(second->heard, ElementsAre(0));
}

TEST_F(Publishing, ARemovedReactorAndAllBelowItFallSilentAtOnce) {
  const auto root = make<Reactor>(*source);
  // The root subscribed first, so it removes the child before the child's turn comes. The test
  // still holds the child, so its silence is due to the removal and not to destruction.
  root->action = [&](int) { root->children.remove(1); };
  const auto removed = make<Reactor>(*source);
  root->children.insert(1, removed);
  removed->child = make<Reactor>(*source);

  source->levelIs(1);
  EXPECT_THAT(removed->heard, testing::IsEmpty());
  EXPECT_THAT(removed->child->heard, testing::IsEmpty());
}

TEST_F(Publishing, AHandlerMayDropItsOwnersAndStillFollowItsBackPointers) {
  auto root = make<Reactor>(*source);
  root->child = make<Reactor>(*source);
  std::size_t heardByRoot = 0;
  root->child->child = make<Reactor>(*source, [&, back = root.get()](int) {
    // Releases the whole chain from within its lowest member. The raw pointer used next is valid
    // only if delivery keeps the owners alive until the handler returns.
    root.reset();
    heardByRoot = back->heard.size();
  });
  source->levelIs(1);
  EXPECT_EQ(heardByRoot, 1U);
}

TEST_F(Publishing, TheOwnHandlerRunsBeforeTheSubscribersHear) {
  struct Machine : Node {
    NUBO_HANDLED_ATTRIBUTE(int, state, handleState);
    void handleState() {
      // The nested change is published in full before the outer one: subscribers hear old value 1
      // first, then 0. The condition ends the recursion at 2.
      if (state() == 1) stateIs(2);
    }
  } machine;
  std::vector<int> heard;
  const auto changed = machine.stateChanged().subscriberAdd([&](int old) { heard.push_back(old); });
  machine.stateIs(1);
  EXPECT_THAT(heard, ElementsAre(1, 0));
}

// Two names share -3: printing and lookup by value give the first, while parsing accepts either.
NUBO_ENUM(Result, S32, (Good, 0), (Bad, -3), (AlsoBad, -3));

struct Word : Register<Word, U64> {
  using Register::Register;
  NUBO_NESTED_ENUM(Mode, U8, (Off, 0), (On, 2));
  NUBO_BITS(mode, 2, 1, Mode);
  NUBO_BITS(top, 63, 61, U3);
};

struct Inner {
  Result result{};
  U5 count;
  NUBO_RECORD(Inner, result, count);
};

struct Outer {
  bool flag = false;
  Inner inner;
  S8 offset = 0;
  NUBO_RECORD(Outer, flag, inner, offset);
};

TEST(Text, EnumerationsPrintParseAndLookUp) {
  EXPECT_EQ(stringValue(Result::AlsoBad), "Bad");
  // A value without a name prints as its number.
  EXPECT_EQ(fmt::format("{} {}", Word::Mode::On, Result{7}), "On 7");
  EXPECT_EQ(parse<Result>("AlsoBad"), Result::Bad);
  EXPECT_THAT([] { return parse<Word::Mode>("on"); }, raises("'on' is not one of Off, On"));
  EXPECT_EQ(ResultInstance(-3)->name, "Bad");
  EXPECT_EQ(Word::ModeInstance("On")->value, 2);
  EXPECT_EQ(ResultInstance(1), nullptr);
}

TEST(Text, RecordsReadBackWhatTheyPrint) {
  // 31 is the largest count a U5 holds, so the 32 tried below is out of range.
  const Outer record{true, {Result::Bad, 31}, -4};
  const String text = "(flag=true, inner=(result=Bad, count=31), offset=-4)";
  EXPECT_EQ((std::ostringstream() << record).str(), text);
  EXPECT_EQ(parse<Outer>(text), record);
  // Numbers may be given in hexadecimal: 0x1e is read as 30, which makes the record differ without
  // failing.
  EXPECT_NE(parse<Outer>("(flag=true, inner=(result=Bad, count=0x1e), offset=-4)"), record);
  for (const auto* bad :
       {"(result=Bad, count=32)", "(count=1, result=Bad)", "(result=Bad, count=1)x", ""}) {
    EXPECT_THROW(parse<Inner>(bad), RangeException) << bad;
  }
}

TEST(Values, FieldsKeepTheOtherBitsAndCheckTheirRange) {
  // Starts from all ones so that a disturbed neighbour shows as a zero. Mode 2 in bits 2 to 1
  // clears bit 1, and top 1 in bits 63 to 61 clears bits 63 and 62, which gives
  // 0x3ffffffffffffffd.
  Word word(~U64{0});
  word.modeIs(Word::Mode::On);
  word.topIs(1);
  EXPECT_EQ(fmt::format("{:#x}", word), "0x3ffffffffffffffd");
  EXPECT_EQ(word.top(), 1);
  EXPECT_THAT([&] { word.topIs(8); }, raises("U3::value < 0 or > 0x07 not allowed"));
  // The low 16 bits of 0x10000 are zero, so a check made after narrowing would let it pass.
  EXPECT_THAT([] { return U12(0x10000); }, raises("U12::value < 0 or > 0x0fff not allowed"));
}

}  // namespace
}  // namespace Nubo
