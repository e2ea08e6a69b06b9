/*
 * Checks three register views laid over one block of memory: the access that an accessor makes,
 * the bits that a field answers to, and the identifiers that are refused. Values are planted
 * through `memory`, which records nothing, and read back through the views, whose accesses pass
 * the recording window. Taking the recorded accesses also clears them, so an expectation covers
 * what has happened since the one before it.
 */
#include "chip/RegisterTest.h"
#include "chip/gas/EventsRegs.h"
#include "chip/gas/PartCfg.h"
#include "chip/gas/TopCfg.h"

namespace Microsemi::GAS {
namespace {

using Testing::masks, Testing::Masks, Testing::raises;

// The views share one window and all count their offsets from its start, so they overlap: 0x8 is
// the partition id of `top` as well as the port count of `part`. A test plants a value for the
// view that it is about to read.
struct Gas : Testing::RegisterTest {
  Gas() : RegisterTest(0x800) {}
  const Nubo::Ptr<TopCfg> top = topCfgFactory(window);
  const Nubo::Ptr<EventsRegs> events = eventsRegsFactory(window);
  const Nubo::Ptr<PartCfg> part = partCfgFactory(window);
};

TEST_F(Gas, RegistersHaveTheirOffsetAndWidth) {
  EXPECT_ACCESSES(top->stacksValid(), "r8 0x0");
  // The index is added to the offset of the first entry, 0x1 + 5 = 0x6.
  EXPECT_ACCESSES(top->stackPortsValid(5), "r8 0x6");
  EXPECT_ACCESSES(top->partCount(), "r8 0x7");
  EXPECT_ACCESSES(top->localPartId(), "r8 0x8");
  EXPECT_ACCESSES(top->pffInstCount(), "r8 0x9");
  // The byte table starts at 0xA, so entry 254 lies at 0xA + 0xFE = 0x108.
  EXPECT_ACCESSES(top->pffInstPhyPortId(PffInstId(254)), "r8 0x108");

  EXPECT_ACCESSES(events->partEventBitmap(), "r64 0x10");
  EXPECT_ACCESSES(events->globalEventSummary(), "r32 0x20");
  EXPECT_ACCESSES(events->stackErrorEventHeader(), "r32 0x30");
  EXPECT_ACCESSES(events->stackErrorEventData(), "r32 0x34");
  EXPECT_ACCESSES(events->ppuErrorEventHeader(), "r32 0x48");
  EXPECT_ACCESSES(events->ppuErrorEventData(), "r32 0x4c");
  EXPECT_ACCESSES(events->twiMrpcCompletionHeader(), "r32 0xf0");
  EXPECT_ACCESSES(events->twiMrpcCompletionData(), "r32 0xf4");
  EXPECT_ACCESSES(events->twiMrpcCompletionAsyncHeader(), "r32 0x108");
  EXPECT_ACCESSES(events->twiMrpcCompletionAsyncData(), "r32 0x10c");
  EXPECT_ACCESSES(events->cliMrpcCompletionHeader(), "r32 0x120");
  EXPECT_ACCESSES(events->cliMrpcCompletionData(), "r32 0x124");
  EXPECT_ACCESSES(events->cliMrpcCompletionAsyncHeader(), "r32 0x138");
  EXPECT_ACCESSES(events->cliMrpcCompletionAsyncData(), "r32 0x13c");
  EXPECT_ACCESSES(events->gpioIntEventHeader(), "r32 0x150");
  EXPECT_ACCESSES(events->gpioIntEventData(), "r32 0x154");

  EXPECT_ACCESSES(part->partStatus(), "r32 0x0");
  EXPECT_ACCESSES(part->resetState(), "r32 0x4");
  EXPECT_ACCESSES(part->logPortCount(), "r32 0x8");
  EXPECT_ACCESSES(part->uspPortMode(), "r32 0xc");
  EXPECT_ACCESSES(part->uspPffInstId(), "r32 0x10");
  EXPECT_ACCESSES(part->vepPffInstId(), "r32 0x14");
  // Entries of four bytes from 0x18 on, so entry 2 lies at 0x18 + 2 * 4 = 0x20.
  EXPECT_ACCESSES(part->dspPffInstId(2), "r32 0x20");
  EXPECT_ACCESSES(part->vepMsiVectorNo(), "r16 0x100");
  EXPECT_ACCESSES(part->uspMsiVectorNo(), "r16 0x102");
  EXPECT_ACCESSES(part->logPortEvents(), "r64 0x104");
  EXPECT_ACCESSES(part->partEvents(), "r32 0x114");
  EXPECT_ACCESSES(part->partHotResetHdr(), "r32 0x124");
  EXPECT_ACCESSES(part->partHotResetData(), "r32 0x128");
  EXPECT_ACCESSES(part->mrpcCplHdr(), "r32 0x13c");
  EXPECT_ACCESSES(part->mrpcCplData(), "r32 0x140");
  EXPECT_ACCESSES(part->mrpcAsyncCplHdr(), "r32 0x154");
  EXPECT_ACCESSES(part->mrpcAsyncCplData(), "r32 0x158");
  EXPECT_ACCESSES(part->partBindingCplHdr(), "r32 0x16c");

  // Distinct values from 10 to 14 show that no two words are swapped on their way into the struct.
  for (U32 word = 0; word < 5; ++word) memory->write<U64>(0x170 + 8 * word, 10 + word);
  EXPECT_EQ(part->partBindingCplData(), (PartCfg::PartBindingCplData{10, 11, 12, 13, 14}));
  // The words are read from the highest address down to the lowest, and the order is part of what
  // is expected.
  EXPECT_EQ(accesses(), "r64 0x190, r64 0x188, r64 0x180, r64 0x178, r64 0x170");
}

TEST_F(Gas, FieldsHaveTheirBits) {
  using H = PartCfg::EventHeader;
  // A mask is found by trying words with a single bit set. 0x1FE0 is the eight bits from 5 to 12,
  // and bit 4 belongs to none of these fields.
  EXPECT_EQ(masks<H>(&H::hasEvent, &H::loggedInFwEvtLog, &H::printedToConsole, &H::reportedToHost,
                     &H::eventCount),
            (Masks{0x1, 0x2, 0x4, 0x8, 0x1FE0}));

  // The same word lies under all the registers read below, with bits set above the fields so that
  // one taken too wide would show: the port's id is the low byte, 9, and the command the low half,
  // 0x1209.
  for (U32 offset = 0; offset < 0x200; offset += 4) memory->write<U32>(offset, 0xABCD'1209);
  EXPECT_TRUE(part->partStatus().isActive());
  EXPECT_EQ(part->dspPffInstId(0), PffInstId(9));
  EXPECT_EQ(part->mrpcCplData().command(), 0x1209);
  EXPECT_EQ(stringValue(part->partHotResetData().reset()), "FundamentalReset");
  EXPECT_TRUE(part->partEvents().has(PartCfg::PartEvents::Event::PartitionHotReset));
  EXPECT_FALSE(part->partEvents().has(PartCfg::PartEvents::Event::MrpcCompletion));
}

TEST_F(Gas, ClearingEventsIsAHandshakeInTheTopTwoBits) {
  // The leading 7 is 0111 in binary and becomes B, 1011: the top two bits go from 01 to 10, while
  // the 11 below them and the 5 at the far end stay as they were.
  memory->write<U64>(0, 0x7000'0000'0000'0005);
  EXPECT_ACCESSES(events->reqClearAllEvents(), "r64 0x0, w64 0x0");
  EXPECT_EQ(memory->read<U64>(0), 0xB000'0000'0000'0005);

  for (const U64 bits : {0b00, 0b01, 0b10, 0b11}) {
    // The shift binds tighter than the `|`, so 5 fills the low bits. Of the four states just 01
    // means cleared; the 10 that a request leaves behind does not.
    memory->write<U64>(0, bits << 62 | 5);
    EXPECT_EQ(events->haveEventsBeenCleared(), bits == 0b01) << bits;
  }
}

TEST_F(Gas, IdentifiersAreCheckedWhereTheyEnter) {
  // The undefined identifier is refused before its value becomes an offset, and the empty list of
  // accesses below proves that no register was touched.
  EXPECT_THAT([&] { top->pffInstPhyPortId(PffInstId()); },
              raises("PffInstId(0xffffffff) == undef"));
  EXPECT_EQ(accesses(), "");

  // All ones is a legal answer that gives an invalid identifier without an exception, whereas 48
  // is out of range and raises.
  memory->write<U8>(0x08, 0xFF);
  EXPECT_FALSE(top->localPartId().isValid());
  memory->write<U8>(0x08, 48);
  EXPECT_THAT([&] { top->localPartId(); }, raises(PartId::rangeText()));
  // Entry 1 of the byte table that starts at 0xA.
  memory->write<U8>(0x0B, 48);
  EXPECT_THAT([&] { top->pffInstPhyPortId(PffInstId(1)); }, raises(PhyPortId::rangeText()));
}

TEST_F(Gas, ABlockWithoutAWindowReadsZero) {
  // Zero is a proper partition id here, not the invalid one. For the events it means 00 in the top
  // bits, which does not count as cleared, even after a request.
  EXPECT_EQ(topCfgFactory(nullptr)->localPartId(), PartId(0));
  const auto detached = eventsRegsFactory(nullptr);
  detached->reqClearAllEvents();
  EXPECT_FALSE(detached->haveEventsBeenCleared());
}

}  // namespace
}  // namespace Microsemi::GAS
