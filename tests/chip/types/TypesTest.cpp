/*
 * Checks identifiers that accept one closed range and raise outside it, and a 48-bit set of
 * partitions. expectRange tries both edges of a type and the first value beyond each through the
 * constructor, repeats the upper edge through parsing, and compares the whole message. The other
 * tests cover the undefined identifier and the walk through a set in rising order.
 */
#include <set>

#include "chip/types/GpioTypes.h"
#include "chip/types/PartMap.h"
#include "support/RangeError.h"

namespace Microsemi {
namespace {

using Testing::raises;

template <class Id>
void expectRange(int low, int high, const Nubo::String& text) {
  SCOPED_TRACE(text);
  EXPECT_EQ(Id(low).value(), low);
  EXPECT_EQ(Nubo::parse<Id>(fmt::format("{}", Id(high))).value(), high);
  EXPECT_THAT([&] { return Id(low - 1); }, raises(text));
  EXPECT_THAT([&] { return Id(high + 1); }, raises(text));
  EXPECT_THAT([&] { return Nubo::parse<Id>(std::to_string(high + 1)); }, raises(text));
}

TEST(Ids, AcceptExactlyTheirRange) {
  expectRange<StackId>(-1, 5,
                       "Microsemi::StackId::value < Microsemi::StackId::undef or > "
                       "Microsemi::StackId::max not allowed");
  expectRange<PhyPortId>(-1, 47,
                         "Microsemi::PhyPortId::value < Microsemi::PhyPortId::undef or > "
                         "Microsemi::PhyPortId::max not allowed");
  expectRange<PartId>(-1, 47,
                      "Microsemi::PartId::value < Microsemi::PartId::undef or > "
                      "Microsemi::PartId::max not allowed");
  expectRange<LogPortId>(-1, 32,
                         "Microsemi::LogPortId::value < Microsemi::LogPortId::undef or > "
                         "Microsemi::LogPortId::max not allowed");
  expectRange<GPIO::PinId>(0, 959,
                           "Microsemi::GPIO::PinId::value < Microsemi::GPIO::PinId::min or > "
                           "Microsemi::GPIO::PinId::max not allowed");
  expectRange<GPIO::PinValue>(
      0, 1,
      "Microsemi::GPIO::PinValue::value < Microsemi::GPIO::PinValue::inactive or > "
      "Microsemi::GPIO::PinValue::active not allowed");
}

TEST(Ids, TheUndefinedOneIsAllOnesAndSortsLast) {
  // In eight bits the undefined id is 0xFF. Its hash has all 32 bits set, and it sorts after the
  // valid ids although its value is -1.
  const auto undefined = Nubo::fromBits<PartId>(0xFF);
  EXPECT_FALSE(undefined.isValid());
  EXPECT_EQ(undefined.hash(), 0xFFFFFFFF);
  EXPECT_THAT((std::set{undefined, PartId(3), PartId(0)}),
              testing::ElementsAre(PartId(0), PartId(3), PartId()));
  EXPECT_FALSE(Nubo::parse<PffInstId>("255").isValid());
}

TEST(PartMap, VisitsItsPartitionsInOrder) {
  // Bits 0 and 5 come from 0x21, and bit 47 from 0x8000 in the upper word, 32 + 15. fromU32s drops
  // the bits above 47, where the constructor below raises.
  const auto map = PartMap::fromU32s(0x21, 0xFFFF8000);
  std::vector<int> visited;
  // nextBit returns an undefined id after the last partition, which ends the loop.
  for (auto part = map.firstBit(); part.isValid(); part = map.nextBit(part)) {
    EXPECT_TRUE(map.bits(part));
    visited.push_back(part.value());
  }
  EXPECT_THAT(visited, testing::ElementsAre(0, 5, 47));
  EXPECT_FALSE(map.bits(PartId()));
  EXPECT_FALSE(PartMap().firstBit().isValid());
  EXPECT_THAT([] { return PartMap(U64{1} << 48); },
              raises("Microsemi::PartMap::value < Microsemi::PartMap::min or > "
                     "Microsemi::PartMap::max not allowed"));
}

}  // namespace
}  // namespace Microsemi
