/*
 * Checks how the NTB register views turn calls into register accesses. The fixture builds the
 * views over a register window; a test puts raw words into memory, calls a view and compares the
 * values, the trace lines and the log of accesses with width, address and order. Reading that log
 * also empties it, so a check sees what happened since the one before. Other tests cover field
 * masks, refused numbers, the text dump and which view keeps the NtbCfg alive.
 */
#include "chip/RegisterTest.h"
#include "chip/ntb/NtbCfg.h"
#include "platform/trace/Trace.h"

namespace Microsemi::NTB {
namespace {

using BarSetup = PartCtrl::BarSetup;
using Pci::BarNo;
using testing::ElementsAre, testing::IsSupersetOf;
using Testing::masks, Testing::Masks, Testing::raises;

// Members are initialised in the order they stand, and info and block both come out of ntbCfg, so
// ntbCfg has to stay first.
struct Ntb : Testing::RegisterTest {
  Ntb() : RegisterTest(0x124000) {}

  Nubo::Ptr<NtbCfg> ntbCfg = ntbCfgFactory(window);
  Nubo::Ptr<NtInfo> info = ntbCfg->info();
  Nubo::Ptr<PartCtrl> block = ntbCfg->partCtrl(PartId(1));  // At 0x6000.
};

TEST_F(Ntb, TheInformationBlockReadsItsHighWordsFirst) {
  EXPECT_ACCESSES(info->partCount(), "r8 0x0");
  EXPECT_ACCESSES(info->localPartId(), "r8 0x1");
  EXPECT_ACCESSES(info->requesterId(), "r16 0xc");

  // The map has 48 bits, so the upper 16 of the stored 64 are dropped: 0xFFFF0001'00000005 comes
  // back as 0x1'00000005. The order of the two reads is part of what is checked.
  memory->write<U64>(0x04, 0xFFFF0001'00000005);
  EXPECT_EQ(info->epMap().value(), 0x1'00000005U);
  EXPECT_EQ(accesses(), "r32 0x8, r32 0x4");

  memory->write<U32>(0x50, 1);
  memory->write<U64>(0x54, 0xFFFF8000'00000010);
  const auto endpoint = info->epInfo(PartId(3));
  EXPECT_EQ(accesses(), "r32 0x58, r32 0x54, r32 0x50");
  EXPECT_TRUE(endpoint.crossLink());
  EXPECT_EQ(endpoint.dstMap().value(), 0x8000'00000010U);
  EXPECT_EQ(endpoint.dstMap().firstBit(), PartId(4));
}

TEST_F(Ntb, ControlRegistersHaveTheirOffsetAndWidth) {
  EXPECT_ACCESSES(ntbCfg->partCtrl(PartId(0))->status(), "r32 0x4000");
  // The blocks are 0x2000 apart from 0x4000 on, so the last partition is at 0x4000 + 47 * 0x2000 =
  // 0x62000.
  EXPECT_ACCESSES(ntbCfg->partCtrl(PartId(47))->status(), "r32 0x62000");
  EXPECT_ACCESSES(block->op(), "r16 0x6004");
  EXPECT_ACCESSES(block->ctrl(), "r32 0x6008");
  EXPECT_ACCESSES(block->barSetupInfo(), "r32 0x600c");
  EXPECT_ACCESSES(block->barSetupErrorInfo(), "r32 0x6010");
  EXPECT_ACCESSES(block->lutTableInfo(), "r32 0x6014");
  EXPECT_ACCESSES(block->lutTableErrorInfo(), "r32 0x6018");
  EXPECT_ACCESSES(block->reqIdTableInfo(), "r32 0x601c");
  EXPECT_ACCESSES(block->reqIdTableErrorInfo(), "r32 0x6020");
  EXPECT_ACCESSES(block->reg64Is(0x30, 7), "w64 0x6030");

  Oxel::traceLevelsIs("Microsemi::NTB/7");
  EXPECT_ACCESSES(block->opIs(PartCtrl::Op::Code::Configure), "w16 0x6004");
  EXPECT_EQ(memory->read<U16>(0x6004), 2);
  EXPECT_THAT(traces, ElementsAre("window.partCtrl[1].opIs(Configure)"));
}

TEST_F(Ntb, RemovingATableEntryClearsItAndReturnsIt) {
  const BarSetup bar{1, 2, 0x3'00000004};
  // Entries are 16 bytes long from 0x6040 on, so BAR 5 is at 0x6040 + 5 * 0x10 = 0x6090. The two
  // 32-bit words go out one by one, the last eight bytes in one access.
  EXPECT_ACCESSES(block->barSetupIs(BarNo(5), bar), "w32 0x6090, w32 0x6094, w64 0x6098");
  EXPECT_EQ(memory->read<U64>(0x6090), 0x2'00000001U);
  // The old entry is read whole before the zeros are written, otherwise there would be nothing
  // left to return.
  EXPECT_EQ(block->barSetupDel(BarNo(5)), bar);
  EXPECT_EQ(accesses(), "r32 0x6090, r32 0x6094, r64 0x6098, w32 0x6090, w32 0x6094, w64 0x6098");

  memory->write<U32>(0x60F0, 5);
  EXPECT_EQ(block->barSetupExtDel(BarNo(5)).value(), 5U);
  EXPECT_EQ(accesses(), "r32 0x60f0, w32 0x60f0");

  memory->write<U32>(0x640C, 6);
  EXPECT_EQ(block->reqIdTableDel(PartCtrl::ReqIdTableIdx(3)).value(), 6U);
  EXPECT_EQ(accesses(), "r32 0x640c, w32 0x640c");

  memory->write<U64>(0x7FF8, 7);
  EXPECT_EQ(block->lutTableDel(PartCtrl::LutTableIdx(511)).value(), 7U);
  EXPECT_EQ(accesses(), "r64 0x7ff8, w64 0x7ff8");

  for (const U32 offset : {0x6090, 0x6098, 0x60F0, 0x640C, 0x7FF8}) {
    EXPECT_EQ(memory->read<U64>(offset), 0U) << offset;
  }
}

// Finds the masks of BarSetup fields that live in one of its words. For each getter, maskOf gets
// the width of the word in bits and a function that stores raw bits in a fresh entry and returns
// what the getter makes of them. The pack is expanded outside the lambda, so each lambda holds one
// getter and the masks keep the order of the arguments.
template <class Word>
Masks barMasks(Word BarSetup::*word, auto... fields) {
  return {Testing::maskOf(8 * sizeof(Word), [word, fields](U64 bits) {
    BarSetup entry;
    entry.*word = static_cast<Word>(bits);
    return Nubo::toBits((entry.*fields)());
  })...};
}

TEST(NtbFields, HaveTheirBits) {
  using S = PartCtrl::Status;
  EXPECT_EQ(masks<S>(&S::state, &S::lockPartId, &S::localPartId),
            (Masks{0xFFFF, 0xFF0000, 0xFF000000}));
  using C = PartCtrl::Ctrl;
  EXPECT_EQ(masks<C>(&C::idProtDisable, &C::reqNoSnoop, &C::addrTypeProc), (Masks{0x1, 0x4, 0x8}));
  using R = PartCtrl::ReqIdTableEntry;
  EXPECT_EQ(masks<R>(&R::enable, &R::proxyFn, &R::cplNoSnoop, &R::reqNoSnoop, &R::addrTypeProc,
                     &R::reqId),
            (Masks{0x1, 0x1FE, 0x200, 0x400, 0x800, 0xFFFF0000}));
  using L = PartCtrl::LutTableEntry;
  EXPECT_EQ(masks<L>(&L::enable, &L::dstPartId, &L::xlatBase),
            (Masks{0x1, 0x7E, 0xFFFFFFFF'FFFFF000}));

  using B = BarSetup;
  EXPECT_EQ(barMasks(&B::dw0, &B::valid, &B::barType, &B::prefetchable, &B::dirWinEnable,
                     &B::lutWinEnable, &B::lutWinXlatPos, &B::lutWinCount, &B::lutWinLutBase),
            (Masks{0x1, 0x6, 0x8, 0x10, 0x20, 0x3F00, 0x7FC000, 0xFF800000}));
  EXPECT_EQ(barMasks(&B::dw1, &B::dirWinXlatPos, &B::dirWinSize32), (Masks{0x3F, 0xFFFFF000}));
  EXPECT_EQ(barMasks(&B::qw2, &B::dirWinDstPartId, &B::dirWinXlatBase),
            (Masks{0x3F, 0xFFFFFFFF'FFFFF000}));
}

TEST(NtbFields, RefuseNumbersOutOfRange) {
  BarSetup::XlatPos position;
  for (const int accepted : {0, 12, 63}) {
    position.valueIs(accepted);
    EXPECT_EQ(position.value(), accepted);
  }
  // 1, 11 and 64 lie just outside what is allowed. 268 is 256 + 12 and would pass as 12 if it were
  // cut to eight bits before the check.
  for (const int refused : {1, 11, 64, 268}) {
    EXPECT_THAT([&] { position.valueIs(refused); },
                raises(fmt::format("value {} != 0, < 12 or > 63 not allowed", refused)));
  }

  EXPECT_THAT([] { return PartCtrl::LutTableIdx(512); },
              raises("Microsemi::NTB::PartCtrl::LutTableIdx::value < "
                     "Microsemi::NTB::PartCtrl::LutTableIdx::min or > "
                     "Microsemi::NTB::PartCtrl::LutTableIdx::max not allowed"));
  EXPECT_THAT([] { return PartCtrl::ReqIdTableIdx(512); },
              raises(testing::StartsWith("Microsemi::NTB::PartCtrl::ReqIdTableIdx::value < ")));
  EXPECT_THAT([] { return NtInfo::PartMap(U64{1} << 48); },
              raises(testing::StartsWith("Microsemi::NTB::NtInfo::PartMap::value < ")));
  EXPECT_THAT([] { return BarSetup::LutFrameCount(0x100000); },
              raises(testing::EndsWith("::LutFrameCount::value < 0 or > 0xfffff not allowed")));
  EXPECT_THAT([] { return BarSetup::DirFrameCount(0x100000); },
              raises(testing::EndsWith("::DirFrameCount::value < 0 or > 0xfffff not allowed")));
  EXPECT_THAT([] { return PartCtrl::BarSetupExt::DirFrameCount64(U64{1} << 52); },
              raises(testing::EndsWith("64::value < 0 or > (((U64(1) << 52)) - 1) not allowed")));
}

/// The dump's lines without the name of the view.
std::vector<Nubo::String> shown(std::vector<Nubo::String>& traces, const NtRegsBase& view) {
  std::vector<Nubo::String> lines;
  // The exchange takes the lines and leaves traces empty, so the next dump is looked at on its
  // own.
  for (const auto& line : std::exchange(traces, {})) {
    EXPECT_THAT(line, testing::StartsWith(view.name() + "."));
    lines.push_back(line.substr(view.name().size() + 1));
  }
  return lines;
}

TEST_F(Ntb, ShowDecodesWhatIsInUse) {
  memory->write<U64>(0x00, 0x00000006'0000'01'02);
  memory->write<U16>(0x0C, 0x0A01);
  ntbCfg->show(false, false, false);
  EXPECT_THAT(traces, ElementsAre("window.info.partCount 2", "window.info.localPartId 1",
                                  "window.info.epMap 0x6", "window.info.requesterId 0a:00.1"));
  traces.clear();

  // State 2 is Locked, 0xFF in the lock byte is the undefined partition and prints as -1, and the
  // top byte is partition 1.
  memory->write<U32>(0x6000, 0x01'FF'0002);
  // Each of these three writes fills an info register and the error register after it. Here the
  // low word gives count 6 and offset 0x40, the high word index 2 and error 5.
  memory->write<U64>(0x600C, 0x0005'0002'0040'0006);
  memory->write<U64>(0x6014, 0x0001'0007'1000'0200);
  memory->write<U64>(0x601C, 0x0002'0003'0400'0008);
  // 0xD421 has valid and lutWinEnable set, lutWinXlatPos 20 and lutWinCount 3. The dump makes that
  // 4 windows of 1 MB, or 4096 kB, so the stored count is one less than the number of windows.
  block->barSetupIs(BarNo(0), {0x0000D421, 0, 0});
  // 0x1D sets valid, BarType64, prefetchable and dirWinEnable. The size in dw1 is 0x100 frames of
  // 4 kB, which is 1024 kB; qw2 holds partition 2 below the base 0x12'34500000.
  block->barSetupIs(BarNo(2), {0x0000001D, 0x00100014, 0x12'34500002});
  // The extension carries the size bits above the 20 in dw1, so 1 adds 4 GB: 4194304 + 1024 =
  // 4195328 kB.
  memory->write<U32>(0x60C0, 1);
  // Entry 511 is at 0x6400 + 511 * 4. The low half 0x23 is enable plus proxyFn 0x11, device 2
  // function 1; the high half 0x0519 is 05:03.1.
  memory->write<U32>(0x6BFC, 0x0519'0023);
  memory->write<U64>(0x7FF8, 0xABCDE005);
  block->show();
  const auto lines = shown(traces, *block);
  EXPECT_THAT(lines, IsSupersetOf({"status.state Locked",
                                   "status.lockPartId -1",
                                   "status.localPartId 1",
                                   "barSetupInfo.barSetupCount 6",
                                   "barSetupInfo.barSetupOffset 0x40",
                                   "barSetupErrorInfo.barSetupIdx 2",
                                   "barSetupErrorInfo.barSetupError DirWinExceedsBarSize",
                                   "lutTableInfo.lutTableCount 512",
                                   "lutTableInfo.lutTableOffset 0x1000",
                                   "lutTableErrorInfo.lutTableIdx 7",
                                   "lutTableErrorInfo.lutTableError InvalidDestinationPartition",
                                   "reqIdTableInfo.reqIdTableCount 8",
                                   "reqIdTableInfo.reqIdTableOffset 0x400",
                                   "reqIdTableErrorInfo.reqIdTableIdx 3",
                                   "reqIdTableErrorInfo.reqIdTableError OutOfResources",
                                   "barSetup[0].lutWinCount.windowSize 4096 kB",
                                   "barSetup[2].barType BarType64",
                                   "barSetup[2].dirWinSize32.windowSize 1024 kB",
                                   "barSetup[2].dirWinXlatBase.addr 0x1234500000",
                                   "barSetupExt[2].dirWinSize64.windowSize 4195328 kB",
                                   "reqIdTable[511].proxyFn 02.1",
                                   "reqIdTable[511].reqId 05:03.1",
                                   "lutTable[511].dstPartId 2",
                                   "lutTable[511].xlatBase.addr 0xabcde000"}));

  const auto raw = {"status 0x1ff0002", "barSetup[2].dw0 0x0000001d", "lutTable[511] 0xabcde005"};
  // Entries that are not enabled, and fields of a window that is switched off: BAR 0 has no direct
  // window, BAR 2 no lookup window.
  const auto unused = {"barSetup[1].valid false", "barSetup[0].dirWinXlatPos 0",
                       "barSetup[2].lutWinXlatPos 0", "reqIdTable[0].enable false",
                       "lutTable[0].enable false"};
  const auto noneOf = [](const auto& texts) {
    return testing::Each(testing::Not(testing::AnyOfArray(texts)));
  };
  EXPECT_THAT(lines, testing::AllOf(noneOf(raw), noneOf(unused)));
  // The first flag adds the raw words and the second the unused parts, and neither brings in what
  // belongs to the other.
  block->show(true, false, false);
  EXPECT_THAT(shown(traces, *block), testing::AllOf(IsSupersetOf(raw), noneOf(unused)));
  block->show(false, true, false);
  EXPECT_THAT(shown(traces, *block), testing::AllOf(noneOf(raw), IsSupersetOf(unused)));
}

TEST_F(Ntb, ShowPrintsNumbersOutOfRangeAndGoesOn) {
  memory->write<U8>(0x01, 48);
  info->show();
  EXPECT_THAT(shown(traces, *info), IsSupersetOf({"localPartId 48", "requesterId 00:00.0"}));

  for (U32 offset = 0x6000; offset < 0x8000; offset += 4) memory->write<U32>(offset, 0xFFFFFFFF);
  memory->write<U32>(0x6000, 0xC8'30'0009);
  // dw0 0x531 enables both windows, so their positions are dumped even without the flag for unused
  // parts. The positions, 5 and 11, are ones that valueIs refuses, yet the dump prints them.
  memory->write<U64>(0x6040, 0x0000000B'00000531);
  EXPECT_THAT([&] { block->status().lockPartId(); }, raises(PartId::rangeText()));
  block->show();
  EXPECT_THAT(shown(traces, *block),
              IsSupersetOf({"status.state 9", "status.lockPartId 48", "status.localPartId 200",
                            "lutTableErrorInfo.lutTableIdx 65535",
                            "reqIdTableErrorInfo.reqIdTableIdx 65535",
                            "barSetup[0].lutWinXlatPos 5", "barSetup[0].dirWinXlatPos 11",
                            "barSetup[5].dirWinDstPartId 63", "lutTable[511].dstPartId 63"}));
}

TEST_F(Ntb, APartitionsViewKeepsTheNtbCfgAliveButTheInformationBlockDoesNot) {
  auto doorbells = ntbCfg->dbMsg(PartId(2));
  EXPECT_EQ(doorbells->name(), "window.dbMsg[2]");
  ntbCfg.reset();
  EXPECT_EQ(block->ntbCfg()->info(), info);
  block.reset();
  EXPECT_EQ(doorbells->ntbCfg()->info(), info);

  doorbells.reset();
  // With the last partition view gone the NtbCfg is gone too: info points to it without holding
  // it. Its own registers stay readable.
  EXPECT_FALSE(info->ntbCfg());
  EXPECT_ACCESSES(info->partCount(), "r8 0x0");
}

TEST_F(Ntb, TheInformationBlockCanBeDetachedAndReplaced) {
  EXPECT_EQ(ntbCfg->infoIs(ntbCfg), info);
  EXPECT_EQ(ntbCfg->infoDel(), info);
  EXPECT_FALSE(info->ntbCfg());
  ntbCfg->show(true, true, true);
  EXPECT_THAT(traces, testing::IsEmpty());

  EXPECT_EQ(ntbCfg->infoIs(ntbCfg)->ntbCfg(), ntbCfg);
  auto other = ntbCfgFactory(nullptr);
  EXPECT_EQ(ntbCfg->infoIs(other)->ntbCfg(), other);
  // The block does not hold other either, so its pointer back is empty once other is reset, though
  // ntbCfg still holds the block.
  other.reset();
  EXPECT_FALSE(ntbCfg->info()->ntbCfg());
}

}  // namespace
}  // namespace Microsemi::NTB
