// The values and collections that commands are made of.
#include "chip/mrpc/commands/Analyzer.h"
#include "chip/mrpc/commands/EventsQuery.h"
#include "chip/mrpc/commands/GasRead.h"
#include "chip/mrpc/commands/Gpio.h"
#include "chip/mrpc/commands/LinkStat.h"
#include "chip/mrpc/commands/LtMon.h"
#include "chip/mrpc/commands/PortPart.h"
#include "chip/mrpc/commands/RxPeak.h"
#include "chip/mrpc/commands/VHist.h"
#include "support/RangeError.h"

namespace Microsemi::MRPC {
namespace {

using GPIO::PinId;
using GPIO::PinValue;
using LTSSM::MajorState;
using testing::ElementsAre;
using Testing::raises;

TEST(LtssmState, HasTheNameOfItsMinorState) {
  const auto lastOfEachMajorState =
      std::to_array<std::pair<U8, const char*>>({{10, "Detect_P0toP1_2"},
                                                 {8, "Polling_CompIdle"},
                                                 {10, "Config_Idle"},
                                                 {3, "L0_TxIdleMin"},
                                                 {11, "Recovery_EqPh3"},
                                                 {4, "Disable_3"},
                                                 {8, "Loopback_Exit1"},
                                                 {3, "HotReset_MasterDown"},
                                                 {4, "TxL0S_Fts1"},
                                                 {3, "L1_L1ToL0"},
                                                 {5, "L2_Speed"}});
  for (U8 major = 0; const auto& [minor, name] : lastOfEachMajorState) {
    const LTSSM::State state{MajorState{major++}, minor};
    EXPECT_EQ(fmt::format("{}", state), name);
    EXPECT_EQ(state.text(), name);
    EXPECT_EQ(Nubo::parse<LTSSM::State>(name), state);
  }
}

TEST(LtssmState, WithoutANameRaisesExceptAsText) {
  const LTSSM::State unknownMajor{MajorState{11}, 0};
  EXPECT_THAT([&] { return valueToStrep(unknownMajor); },
              raises("Invalid LTSSM::State: major 0xb minor 0"));
  EXPECT_EQ(unknownMajor.text(), "11.0");

  const LTSSM::State unknownMinor{MajorState::L0, 4};
  EXPECT_EQ(valueToStrep(unknownMinor), "4");
  EXPECT_EQ(unknownMinor.text(), "3.4");

  EXPECT_THAT([] { return Nubo::parse<LTSSM::State>("L3_Idle"); },
              raises("Invalid LTSSM::State L3_Idle"));
  EXPECT_THAT([] { return Nubo::parse<LTSSM::State>(""); }, raises("Invalid LTSSM::State "));
  EXPECT_THROW(Nubo::parse<LTSSM::State>("L1_Exit"), Nubo::RangeException);
}

TEST(CommandValues, WordsSplitIntoTheirFields) {
  const PortBindingInfo binding(0x12);
  EXPECT_EQ(fmt::format("{} {}", binding.portState(), binding.portOpState()),
            "PortBound PortOpInProgress");

  const EventsQuery::PortInfo::PortMapInfo map(0x0503020A);
  EXPECT_EQ(
      fmt::format("{} {} {} {}", map.pffInstId(), map.logPortId(), map.partId(), map.phyPortId()),
      "10 2 3 5");

  const auto fields = [](LTMonLog log) {
    return fmt::format("{:#x} {} {}", log.timerCnt(), log.linkRate(), log.state().text());
  };
  EXPECT_EQ(fields(LTMonLog(0x00FFB98F)), "0x1ff LinkRate_5G L0_L0");
  EXPECT_EQ(fields(LTMonLog(0xFFFFFFFF)), "0x1ffff LinkRate_16G 15.15");
}

template <class T>
void expectRange(S64 low, S64 high, const Nubo::String& text) {
  EXPECT_NO_THROW((T(low), T(high))) << text;
  EXPECT_THAT([&] { return T(low - 1); }, raises(text));
  EXPECT_THAT([&] { return T(high + 1); }, raises(text));
}

TEST(CommandValues, AcceptExactlyTheirRange) {
  const auto outside = [](const char* name) {
    return fmt::format("{0}{1}::value < {0}{1}::min or > {0}{1}::max not allowed",
                       "Microsemi::MRPC::", name);
  };
  expectRange<StackId>(0, 5, outside("StackId"));
  expectRange<AnalyzerTlpFill>(1, 511, outside("AnalyzerTlpFill"));
  expectRange<AnalyzerAramAddr>(0, 511, outside("AnalyzerAramAddr"));
  expectRange<AnalyzerDumpCount>(1, 35, outside("AnalyzerDumpCount"));
  expectRange<AnalyzerTimestamp>(0, 0x3FFFFFFFF, outside("AnalyzerTimestamp"));
  expectRange<VHistBinAddr>(-32, 31, outside("VHistBinAddr"));
  expectRange<SerDesRxPeakValue>(0, 7, outside("SerDesRxPeakValue"));
  expectRange<SerDesRxPeakGenSet>(0, 7,
                                  "Microsemi::MRPC::SerDesRxPeakGenSet::value < 0 or > "
                                  "Microsemi::MRPC::SerDesRxPeakGenSet::genAll not allowed");
  expectRange<LinkStatPortMap>(
      0, 0xFFFFFFFFFFFF,
      "Microsemi::MRPC::LinkStatPortMap::value < 0 or > 0xFFFFFFFFFFFF not allowed");
}

TEST(CommandValues, TimestampsWrapAt34Bits) {
  EXPECT_EQ(AnalyzerTimestamp(10).delta(AnalyzerTimestamp(4)).value(), 6);
  EXPECT_EQ(AnalyzerTimestamp(5).delta(AnalyzerTimestamp(0x3FFFFFFFF)).value(), 6);
  EXPECT_EQ(AnalyzerTimestamp(1'500'000'001).toSeconds(), 1.5);
}

TEST(CommandValues, RecordsWithATextOfTheirOwnReadItBack) {
  LinkStat link;
  link.ltssmState = {MajorState::Loopback, 5};
  link.firstActiveLane = 3;
  EXPECT_EQ(Nubo::parse<LinkStat>(fmt::format("{}", link)), link);

  for (const auto* data : {"null", "()",
                           "((address=1, binValue=2, overflow=true)"
                           "(address=-32, binValue=9, overflow=false))"}) {
    const auto text =
        fmt::format("(vHistStatus=VHistDone, timeRemaining=1, phyLaneId=2, vHistData={})", data);
    EXPECT_EQ(fmt::format("{}", Nubo::parse<VHistOutput>(text)), text);
  }
}

TEST(CommandValues, AResultWithTwoNamesPrintsAsTheFirst) {
  const auto request = lTMonResetRequestFactory(1);
  request->completion()->resultIs(0x110005);
  EXPECT_EQ(stringValue(request->result()), "LTMonDstStateInvalid");
  EXPECT_EQ(Nubo::parse<LTMonResult>("LTMonAccessRefused"), request->result());
}

TEST(CommandCollections, KeyedRecordsReadAsTheDefaultWhenAbsent) {
  const auto output = portInfoOutputFactory();
  const PhyPortId port(5);
  const PhyPortInfo bound{port, PartId(1), LogPortId(2), PortBindingInfo(0x10)};
  output->portInfoIs({PhyPortId(6), {}, {}, {}});
  output->portInfoIs(bound);
  EXPECT_EQ(output->portInfoGet(port), bound);

  EXPECT_EQ(output->portInfoDel(port), bound);
  EXPECT_EQ(output->portInfoDel(port), PhyPortInfo());
  EXPECT_FALSE(output->portInfoGet(port));
  EXPECT_EQ(fmt::format("{}", output->portInfo(port)),
            "(phyPortId=-1, partId=-1, logPortId=-1, bindingInfo=0)");
  EXPECT_EQ(output->portInfo().size(), 1);

  output->portInfoDelAll();
  EXPECT_TRUE(output->portInfo().empty());
}

TEST(CommandCollections, AnArrayKeepsItsSize) {
  const auto request = getStackBifurcationRequestFactory(0);
  request->stackBifurcationCodeIs(0, 4);
  request->stackBifurcationCodeIs(7, 8);
  request->stackBifurcationCodeDel(0);
  EXPECT_THAT(request->stackBifurcationCode(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 8));
  request->stackBifurcationCodeDelAll();
  EXPECT_EQ(request->stackBifurcationCode(7), 0);

  const auto outside = raises("cannot access index 8 of an array with size 8");
  EXPECT_THAT([&] { return request->stackBifurcationCode(8); }, outside);
  EXPECT_THAT([&] { request->stackBifurcationCodeIs(8, 1); }, outside);
}

TEST(CommandCollections, ASequenceChangesAtItsEnd) {
  const auto request = gasReadRequestFactory(0, 0);
  request->outputPush(1);
  request->outputPush(2);
  request->outputIs(0, 7);
  EXPECT_EQ(request->outputPop(), 2);
  EXPECT_THAT(request->output(), ElementsAre(7));
  EXPECT_THROW(request->outputIs(1, 0), Nubo::RangeException);

  request->outputPopAll();
  EXPECT_THROW(request->outputPop(), Nubo::RangeException);
}

TEST(CommandCollections, APinStatusEndsAtItsCount) {
  const auto status = gpioAllPinStatusFactory(9);
  const PinValue active(PinValue::active);
  for (const int pin : {0, 1, 8, 8}) status->pinValueIs(PinId(pin), active);
  status->pinValueIs(PinId(1), PinValue(PinValue::inactive));
  EXPECT_EQ(fmt::format("{} {} {}", status->pinValue(PinId(0)), status->pinValue(PinId(1)),
                        status->pinValue(PinId(8))),
            "1 0 1");

  EXPECT_THAT([&] { return status->pinValue(PinId(9)); }, raises("pinId 9 >= pinCount 9"));
  EXPECT_THAT([&] { status->pinValueIs(PinId(9), active); }, raises("pinId 9 >= pinCount 9"));
  EXPECT_THROW(GpioAllPinStatus::pinValueDel(PinId(0)), Oxel::NoImplementationException);
}

}  // namespace
}  // namespace Microsemi::MRPC
