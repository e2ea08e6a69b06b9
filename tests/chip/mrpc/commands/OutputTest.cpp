// What each command makes of the switch's replies. One table of replies serves twice: as it stands,
// and as the seeds of the replies that no firmware would send.
#include <fmt/ranges.h>

#include <random>

#include "BufferRegs.h"
#include "chip/mrpc/commands/Analyzer.h"
#include "chip/mrpc/commands/Echo.h"
#include "chip/mrpc/commands/Equalisation.h"
#include "chip/mrpc/commands/EventsQuery.h"
#include "chip/mrpc/commands/EyeCapture.h"
#include "chip/mrpc/commands/FwDnld.h"
#include "chip/mrpc/commands/FwLog.h"
#include "chip/mrpc/commands/GasRead.h"
#include "chip/mrpc/commands/Gpio.h"
#include "chip/mrpc/commands/LinkStat.h"
#include "chip/mrpc/commands/LtMon.h"
#include "chip/mrpc/commands/PMon.h"
#include "chip/mrpc/commands/PortAdaptation.h"
#include "chip/mrpc/commands/PortPart.h"
#include "chip/mrpc/commands/RxPeak.h"
#include "chip/mrpc/commands/VHist.h"
#include "platform/trace/Trace.h"
#include "support/Sandbox.h"

namespace Microsemi::MRPC {
namespace {

using GPIO::PinId;
using Nubo::String;
using testing::ElementsAre;
using Testing::reply;

struct Reply {
  String bytes;
  bool accepted;
  String output;  // What a new request holds afterwards.
  String trace;   // The one at level 0, where it matters.
};

Reply accepts(String bytes, String output) {
  return {std::move(bytes), true, std::move(output), ""};
}
Reply rejects(String bytes, String output, String trace = "") {
  return {std::move(bytes), false, std::move(output), std::move(trace)};
}

struct Parser {
  /// Gives a reply to a new request: whether it was accepted, and the request's output as text.
  using Parse = std::function<std::pair<bool, String>(const Nubo::Ptr<const Regs>&)>;

  Parser(const char* name, auto make, auto describe, std::vector<Reply> replies)
      : name(name), replies(std::move(replies)), parse([=](const auto& regs) {
          const auto request = make();
          const bool accepted = request->readOutput(regs);
          return std::pair(accepted, String(describe(*request)));
        }) {}

  friend void PrintTo(const Parser& parser, std::ostream* stream) { *stream << parser.name; }

  const char* name;
  std::vector<Reply> replies;
  Parse parse;
};

String text(const auto& value) { return fmt::format("{}", value); }

template <class Key, class Value>
String text(const std::map<Key, Value>& map) {
  std::vector<String> entries;
  entries.reserve(map.size());
  for (const auto& [key, value] : map) entries.push_back(fmt::format("{}:{}", key, value));
  return fmt::format("[{}]", fmt::join(entries, " "));
}

String texts(const auto&... values) {
  return fmt::format("{}", fmt::join(std::array{text(values)...}, " "));
}

const auto plainOutput = [](const auto& request) { return text(request.output()); };
const auto noOutput = [](const auto& /*request*/) { return ""; };

/// For a request whose output is a node.
auto outputNode(auto describe) {
  return [=](const auto& request) {
    return request.output() ? String(describe(*request.output())) : "null";
  };
}

String repeat(const String& bytes, int count) {
  String all;
  for (int i = 0; i < count; ++i) all += " " + bytes;
  return all;
}

std::vector<Parser> portParsers() {
  return {
      {"StackBifurcation",
       [] { return getStackBifurcationRequestFactory(3); },
       [](auto& request) { return Testing::hex(request.stackBifurcationCode()); },
       {accepts("00 F3 FF FF 21 84 00 10", "01 02 04 08 00 00 00 01"),
        rejects("00 03 00 00 21 84 31 11", "01 02 04 08 01 00 00 00",
                "Bifurcation code for port 5 stack 3 is invalid: 3"),
        rejects("00 04 00 00 21", "00 00 00 00 00 00 00 00"),
        rejects("01 03 00 00 21", "00 00 00 00 00 00 00 00")}},
      {"PortInfo",
       [] { return portInfoRequestFactory(5); },
       outputNode([](auto& output) { return text(output.portInfo()); }),
       {accepts("01 00 00 00 05 2F 20 12",
                "[5:(phyPortId=5, partId=47, logPortId=32, bindingInfo=18)]"),
        accepts("2F 00 00 00" + repeat("05 01 02 10", 46) + " 05 FF FF 00",
                "[5:(phyPortId=5, partId=-1, logPortId=-1, bindingInfo=0)]"),
        accepts("00", "[]"), rejects("30", "null", "regs count 48"),
        rejects("01 00 00 00 06 01 02 10", "[]", "regs invalid PortInfo output: 0x10020106"),
        rejects("01 00 00 00 05 30 02 10", "[]"),
        rejects("02 00 00 00 05 01 02 10 05 01 21 10",
                "[5:(phyPortId=5, partId=1, logPortId=2, bindingInfo=16)]")}},
      {"PortInfoOfNoPort",
       [] { return portInfoRequestFactory(48); },
       outputNode([](auto& output) { return text(output.portInfo()); }),
       {rejects("01 00 00 00 30 01 02 10", "[]")}},
      {"PartInfo",
       [] { return partInfoRequestFactory(PartId(2)); },
       outputNode([](auto& output) { return texts(output.partId(), output.portInfo()); }),
       {accepts("02 02 00 00 2F 10 FF FF",
                "2 [0:(logPortId=0, phyPortId=47, bindingInfo=16) "
                "1:(logPortId=1, phyPortId=-1, bindingInfo=255)]"),
        rejects("03 01", "null", "regs partId 3 count 1"),
        rejects("02 30", "null", "regs partId 2 count 48"),
        rejects("02 01 00 00 FF FF", "2 []", "regs invalid PartInfo output: 0xffff"),
        rejects("02 01 00 00 30 10", "2 []", "regs invalid PartInfo output: 0x1030"),
        rejects("02 02 00 00 08 10 FF 00", "2 [0:(logPortId=0, phyPortId=8, bindingInfo=16)]")}},
      {"PartInfoFull",
       [] { return partInfoRequestFactory(PartId(2)); },
       outputNode([](auto& output) { return text(output.portInfo().size()); }),
       {accepts("02 21", "33"), rejects("02 22", "33")}},
      {"Events",
       EventsQuery::requestFactory,
       outputNode([](auto& output) {
         return texts(output.eventSummary(), output.partEventMap(), output.partInfo(),
                      output.portInfo());
       }),
       {accepts("07", "7 0 [] []"),
        // Three partitions have events, but only two have a record.
        accepts("00 01 00 00  0A 01 00 00 00 00 00 00  02 00 00 00 "
                "05 00 00 00  01 00 00 00 01 00 00 00  06 00 00 00  02 00 00 00 00 00 00 00 "
                "03 00 00 00  00 00 00 FF 01 00 00 00  00 00 00 05 02 00 00 00 "
                "0A 02 03 05 00 08 00 00",
                "256 266 [1:(partId=1, eventSummary=5, logPortMap=4294967297) "
                "3:(partId=3, eventSummary=6, logPortMap=2)] "
                "[5:(portMapInfo=84083210, eventSummary=2048) "
                "-1:(portMapInfo=4278190080, eventSummary=1)]"),
        rejects("@12 31", "null", "regs partCount 49"),
        rejects("@4 10 @12 02", "null", "regs partCount 2 partMap 10"), rejects("@10 01", "null"),
        rejects("@16 31", "null", "regs portCount 49"), rejects("@16 01 @23 30", "null")}},
      {"EventsFull",
       EventsQuery::requestFactory,
       outputNode([](auto& output) {
         return texts(output.partInfo().size(), output.portInfo(PhyPortId(47)));
       }),
       {accepts("@4 FF FF FF FF FF FF @12 30 @592 30 @975 2F 09",
                "48 (portMapInfo=788529152, eventSummary=9)")}},
      {"GasRead",
       [] { return gasReadRequestFactory(0, 1024); },
       [](auto& request) {
         return texts(request.output().size(), request.output(0), request.output(1023));
       },
       {accepts("07 @1023 09", "1024 7 9")}},
      {"Echo",
       [] { return echoRequestFactory(1); },
       plainOutput,
       {accepts("02 00 00 01", "16777218")}},
  };
}

std::vector<Parser> gpioParsers() {
  return {
      {"Direction",
       [] { return gpioGetPinDirectionRequestFactory(PinId(300)); },
       [](auto& request) { return text(request.pinDirection()); },
       {accepts("00 FF 2C 01 02", "BiDi"), rejects("00 00 2C 01 03", "3", "regs direction 0x3"),
        rejects("00 00 2C 00 01", "Output")}},
      {"Polarity",
       [] { return gpioGetPinPolarityRequestFactory(PinId(5)); },
       [](auto& request) { return text(request.pinPolarity()); },
       {accepts("01 00 05 00 01", "Inverted"), rejects("01 00 05 00 02", "2", "regs polarity 0x2"),
        rejects("00 00 05 00 01", "NonInverted")}},
      {"Value",
       [] { return gpioGetPinValueRequestFactory(PinId(5)); },
       [](auto& request) { return text(request.pinValue()); },
       {accepts("02 00 05 00 01", "1"), rejects("02 00 05 00 02", "0", "regs pinValue 2"),
        rejects("02 00 06 00 01", "0")}},
      {"SetValue",
       [] { return gpioSetPinValueRequestFactory(PinId(5), {}); },
       noOutput,
       {accepts("FF FF FF FF", "")}},
      {"Interrupt",
       [] { return gpioClearInterruptRequestFactory(PinId(5)); },
       noOutput,
       {accepts("06 00 05 00", ""), rejects("05 00 05 00", "")}},
      {"AllPins",
       gpioGetAllPinStatusRequestFactory,
       outputNode([](auto& output) {
         String active = text(output.pinCount()) + ":";
         for (U16 pin = 0; pin < output.pinCount(); ++pin) {
           if (output.pinValue(PinId(pin)).value() != 0) active += " " + text(pin);
         }
         return active;
       }),
       {accepts("07 00 09 00 42 FF", "9: 1 6 8"), accepts("07 00 C0 03 @123 80", "960: 959"),
        accepts("07 00 00 00 FF", "0:"),
        rejects("07 00 C1 03", "null", "regs subCmd 7 pinCount 961 ok false"),
        rejects("06 00 09 00", "null", "regs subCmd 6 pinCount 0 ok false")}},
  };
}

std::vector<Parser> linkParsers() {
  return {
      {"Record",
       [] { return linkStatRequestFactory(LinkStatPortMap(1U << 3)); },
       outputNode([](auto& output) { return text(output.linkStat()); }),
       {accepts("03 01 02 59 10 08 02 83 04 08 01 F5",
                "[3:(phyPortId=3, partId=1, logPortId=2, stackId=5, stackPortId=9, "
                "cfgLnkWidth=16, negLnkWidth=8, portIsUpstream=true, linkIsUp=true, "
                "linkRate=PcieGen3, ltssmState=Recovery_EqPh0, laneReversal=1, "
                "firstActiveLane=5)]"),
        accepts("03 FF FF 00 00 00 00 03 0B 02",
                "[3:(phyPortId=3, partId=-1, logPortId=-1, stackId=0, stackPortId=0, "
                "cfgLnkWidth=0, negLnkWidth=0, portIsUpstream=false, linkIsUp=false, "
                "linkRate=PcieGenUndefined, ltssmState=11.2, laneReversal=0, "
                "firstActiveLane=0)]"),
        rejects("03 30", "[]"), rejects("03 00 21", "[]"), rejects("03 00 00 60", "[]"),
        rejects("43", "[]")}},
      {"Ports",
       [] { return linkStatRequestFactory(LinkStatPortMap(0x8000'0000'0008)); },
       outputNode([](auto& output) {
         return texts(output.linkStatHas(PhyPortId(3)), output.linkStatHas(PhyPortId(47)));
       }),
       {accepts("2F @12 03 @24 FF", "true true"), rejects("03 @12 03", "true false"),
        rejects("03 @12 05", "true false")}},
      {"NoPorts",
       [] { return linkStatRequestFactory({}); },
       outputNode([](auto& output) { return text(output.linkStat()); }),
       {accepts("FF", "[]")}},
      {"MonitorStatus",
       [] { return lTMonStatusRequestFactory(1); },
       plainOutput,
       {accepts("02 FF", "(rollover=true, logNum=255)")}},
      {"MonitorFreeze",
       [] { return lTMonFreezeRequestFactory(1, {}, 0, 0); },
       outputNode([](auto& output) {
         return texts(output.majorStateIgnore(), output.minorStateIgnore());
       }),
       {accepts("05 78 56", "5 22136")}},
      {"MonitorLog",
       [] { return lTMonLogDumpRequestFactory(1, 254, 2); },
       outputNode([](auto& output) { return text(output.log()); }),
       {accepts("01 00 00 01 02 00 00 00 03", "[254:16777217 255:2]")}},
  };
}

/// A request for the performance counters of ports 4 and 7.
auto withPorts(auto factory) {
  return [=] {
    auto request = factory();
    request->portIs(PhyPortId(7));
    request->portIs(PhyPortId(4));
    return request;
  };
}

auto bandwidthOf(int firstPort, int lastPort) {
  return [=] {
    auto request = PMon::getBandwidthCounterRequestFactory();
    for (int port = firstPort; port <= lastPort; ++port)
      request->portIs({static_cast<U8>(port), false});
    return request;
  };
}

std::vector<Parser> counterParsers() {
  return {
      {"Bandwidth",
       bandwidthOf(4, 5),
       plainOutput,
       {accepts("01 00 00 00 01 @8 02 @16 03 @24 04 @32 05 @40 06 @48 07 @56 08 @111 80",
                "[4:(timer=4294967297, egr=(p=2, cpl=3, np=4), ing=(p=5, cpl=6, np=7)) "
                "5:(timer=8, egr=(p=0, cpl=0, np=0), ing=(p=0, cpl=0, np=9223372036854775808))]")}},
      {"BandwidthFull", bandwidthOf(1, 18), noOutput, {accepts("", "")}},
      {"BandwidthOverfull", bandwidthOf(1, 19), noOutput, {rejects("", "")}},
      {"BandwidthOfNoPort", bandwidthOf(48, 48), plainOutput, {rejects("", "[]")}},
      {"LatencySetup",
       withPorts(PMon::getLatencyCounterSetupRequestFactory),
       plainOutput,
       {accepts("3F 09", "[4:63 7:9]")}},
      {"Latency",
       withPorts(PMon::getLatencyCounterRequestFactory),
       plainOutput,
       {accepts("01 01 02 02 03 00 04 00", "[4:(cur=257, max=514) 7:(cur=3, max=4)]")}},
  };
}

std::vector<Parser> serDesParsers() {
  const String eightLanes = "@106 10 @222 10 @338 10 @454 10 @570 10 @686 10 @802 10 @918 10";
  return {
      {"Eye",
       [] { return eyeCaptureRequestFactory(7, 255, 2); },
       outputNode([](auto& output) { return text(output.eyeCapture()); }),
       {accepts("@88 7F E0 FF FF  00 FF FD FF @100 F1 3F CC FF @106 00 10 "
                "@204 80 1F 00 00  FF 00 06 00 @222 00 01",
                "[0:(portLaneId=0, dpFfeB=63, dfeCoef0=255, dfeCoef1=-256, dfeCoef2=1, "
                "dfeCoef3=0, dfeCoef4=0, gain=0, targetAmp=0, adcMapScale=0, rate=PcieGen2) "
                "255:(portLaneId=255, dpFfeB=-64, dfeCoef0=-256, dfeCoef1=255, dfeCoef2=-1, "
                "dfeCoef3=0, dfeCoef4=0, gain=17, targetAmp=33, adcMapScale=9, rate=PcieGen3)]"),
        rejects("@106 10 00 @222 10 01", "null",
                "Invalid rate code 272 for phyPortId 7 portLaneId 0")}},
      {"EyeFull",
       [] { return eyeCaptureRequestFactory(7, 0, 8); },
       outputNode([](auto& output) { return text(output.eyeCapture(7).rate); }),
       {accepts(eightLanes, "PcieGen1")}},
      {"EyeOverfull",
       [] { return eyeCaptureRequestFactory(7, 0, 9); },
       outputNode(noOutput),
       {rejects(eightLanes, "null")}},
      {"HistogramTrigger",
       [] { return triggerVHistRequestFactory(5, 1); },
       plainOutput,
       {accepts("FF FF FF 01 02 01 00 00 @12 05",
                "(vHistStatus=VHistInProgress, timeRemaining=258, phyLaneId=5, vHistData=null)"),
        accepts("@3 03", "(vHistStatus=3, timeRemaining=0, phyLaneId=0, vHistData=null)")}},
      {"HistogramStatus",
       vHistStatusRequestFactory,
       plainOutput,
       {accepts("@3 02 @24 FF DF 02 01 00 00 00 80" + repeat("00 20 00 01 00 00 00 00", 62) +
                    " 00 20 00 09 00 00 00 00  00 05",
                "(vHistStatus=VHistDone, timeRemaining=0, phyLaneId=0, vHistData=("
                "(address=31, binValue=549755813889, overflow=true)"
                "(address=-32, binValue=9, overflow=false)))")}},
      {"Gen3Transmitters",
       [] { return dumpGen3TxObjsRequestFactory(7); },
       [](auto& request) { return text(request.transmitterObjs()->txObjects()); },
       {accepts(
           "A1 38 FE FF  00 00 02 00  00 00 FC FF  01",
           "[0:(laneId=0, txC1=33, txC2=34, txC3=35) 1:(laneId=1, txC1=0, txC2=0, txC3=32)]")}},
      {"Gen3TransmittersFull",
       [] { return dumpGen3TxObjsRequestFactory(7); },
       [](auto& request) { return text(request.transmitterObjs()->txObjects().size()); },
       {accepts(repeat("01 00 00 00", 17), "16")}},
      {"Peaking",
       [] { return serDesRxPeakControlRequestFactory(7, {}, {}, {}, {}, {}); },
       outputNode([](auto& output) {
         const auto set = output.genSet();
         return texts(set.gen1Sel(), set.gen2Sel(), set.gen3Sel(), output.gen1Peak(),
                      output.gen2Peak(), output.gen3Peak());
       }),
       {accepts("06 01 03 07", "false true true 1 3 7"), accepts("02", "false true false 0 0 0"),
        rejects("08", "null"), rejects("07 00 03 08", "null")}},
      {"Presets",
       [] { return serDesRxTxPresetHintGetStatusRequestFactory(7); },
       plainOutput,
       {accepts("01 02 03 07",
                "(uspRxPresetHint=1, uspTxPreset=2, dspRxPresetHint=3, dspTxPreset=7)"),
        rejects("01 02 03 08",
                "(uspRxPresetHint=0, uspTxPreset=0, dspRxPresetHint=0, dspTxPreset=0)")}},
      {"FsLf",
       [] { return serDesLocalTxFsLfGetStatusRequestFactory(7); },
       plainOutput,
       {accepts("3F 14", "(fs=63, lf=20)"), rejects("01 40", "(fs=0, lf=0)")}},
      {"Coefficients",
       [] { return serDesLocalTxCoefGetStatusRequestFactory(7); },
       plainOutput,
       {accepts("80 01 3F 03", "(enable=true, c0=1, c1=63, c2=3)"),
        rejects("01 01 40 03", "(enable=false, c0=0, c1=0, c2=0)")}},
      {"FarEndPreset",
       [] { return serDesFarEndTxPresetGetStatusRequestFactory(7); },
       plainOutput,
       {accepts("01 0F", "(enable=true, preset=15)"),
        rejects("01 10", "(enable=false, preset=0)")}},
  };
}

std::vector<Parser> diagnosticParsers() {
  // The length of a log's text, and its two ends.
  const auto logText = [](const String& log) {
    return log.empty() ? "empty" : fmt::format("{}:{}..{}", log.size(), log.front(), log.back());
  };
  return {
      {"DownloadStatus",
       FwDnld::getStatusRequestFactory,
       [](auto& request) { return texts(request.dnldStatus(), request.bgProcStatus()); },
       {accepts("0E FF", "DownloadTimeout BgProcWriteError"),
        rejects("0A 02", "ReadyForDownload BgProcFinished", "regs dnldStatus 10 bgProcStatus 2"),
        rejects("07 03", "CompleteAndActive BgProcIdle")}},
      {"AnalyzerStatus",
       [] { return analyzerStatusRequestFactory(StackId(1)); },
       outputNode([](auto& output) {
         return texts(output.status(), output.stackId(), output.portMask(), output.tlpFill(),
                      output.trigMask(), output.trigAddr(), output.startAddr(), output.validWords(),
                      output.preTrigNum(), output.postTrigNum());
       }),
       {accepts("03 00 05 FF FF 81 FF 7F  02 00 04 00  82 0F 7E 80  01 01 02 02",
                "AnalyzerStatusDataReady 5 129 511 262146 130 131 513 257 514"),
        accepts("00 01 @6 40", "256 0 0 1 0 0 0 0 0 0"),
        rejects("@2 06 @6 40", "AnalyzerStatusIdle 0 0 1 0 0 0 0 0 0"),
        rejects("@6 3F 00", "AnalyzerStatusIdle 0 0 1 0 0 0 0 0 0"),
        rejects("@6 00 80", "AnalyzerStatusIdle 0 0 1 0 0 0 0 0 0")}},
      {"AnalyzerData",
       [] { return analyzerDataRequestFactory(StackId(1), {}, AnalyzerDumpCount(35)); },
       outputNode([](auto& output) {
         return texts(output.tlp().size(), output.tlp(AnalyzerAramAddr(511)));
       }),
       {accepts("@952 01 00 00 01 02 @960 03 @964 04 @968 61 80 FD FF  05 00 00 00  07 80 FF 01",
                "2 (dw0=16777217, dw1=2, dw2=3, dw3=4, flags=33, sidebandSignals=513, portId=5, "
                "timestamp=12884901893, trigCursor=true, aramAddr=511)"),
        rejects("@26 FF 01 @54 00 02",
                "1 (dw0=0, dw1=0, dw2=0, dw3=0, flags=0, sidebandSignals=0, portId=0, "
                "timestamp=0, trigCursor=false, aramAddr=511)")}},
      {"ApplicationLog",
       [] { return appLogReadRequestFactory({}, {}, 1, 0); },
       outputNode([=](auto& output) {
         return texts(output.subCmd(), output.dumpType(), output.total(), output.retrieved(),
                      output.remaining(), output.nextStart(), logText(output.logString()));
       }),
       {accepts("01 00 @4 00 10 @8 E0 03 @12 05 @16 06 @32 61 @1023 7A",
                "AppLogReadFlash DumpHead 4096 992 5 6 992:a..z"),
        rejects("@8 E1 03", "null"), rejects("@8 FF FF FF FF", "null")}},
      {"FatalErrorLog",
       [] { return fatalErrLogReadRequestFactory({}, 0, 1); },
       outputNode([=](auto& output) {
         return texts(output.subCmd(), output.retrieved(), output.remaining(),
                      logText(output.logString()));
       }),
       {accepts("03 @4 F4 03 @8 05 @12 61 @1023 7A", "ReadFlashRegCtx 1012 5 1012:a..z"),
        accepts("02 @12 61", "ReadFlashMemLog 0 0 empty"), rejects("@4 F5 03", "null")}},
  };
}

class CommandOutput : public Testing::SandboxTest, public testing::WithParamInterface<Parser> {};

TEST_P(CommandOutput, IsDecodedOrRejected) {
  for (const auto& expected : GetParam().replies) {
    SCOPED_TRACE(expected.bytes);
    traces.clear();
    const auto [accepted, output] = GetParam().parse(reply(expected.bytes));
    EXPECT_EQ(accepted, expected.accepted);
    EXPECT_EQ(output, expected.output);
    if (expected.accepted) {
      EXPECT_THAT(traces, testing::IsEmpty());
    } else if (!expected.trace.empty()) {
      EXPECT_THAT(traces, ElementsAre(expected.trace));
    }
  }
}

/// Replaces a few bytes, most often those near the start, where the counts and lengths are.
void mutate(std::span<U8> bytes, std::mt19937& random) {
  constexpr std::array<U8, 8> edges{0x00, 0x01, 0x20, 0x2F, 0x30, 0x7F, 0x80, 0xFF};
  for (auto changes = 1 + random() % 4; changes > 0; --changes) {
    const auto reach = bytes.size() >> (random() % 8);
    auto& byte = bytes[random() % reach];
    byte = random() % 2 == 0 ? edges[random() % edges.size()] : static_cast<U8>(random());
  }
}

TEST_P(CommandOutput, NeverRaisesOrReadsOutOfBoundsNorDoesItsText) {
  Oxel::traceLevelsIs("Microsemi::MRPC");
  std::mt19937 random(853);
  const auto& replies = GetParam().replies;
  for (std::size_t round = 0; round < 200; ++round) {
    const auto regs = reply(replies[round % replies.size()].bytes);
    if (round == 0) {
      regs->output.fill(0xFF);  // What a switch that has gone away reads as.
    } else if (round < 20) {
      std::ranges::generate(regs->output, [&] { return static_cast<U8>(random()); });
    } else {
      mutate(regs->output, random);
    }
    ASSERT_NO_THROW(GetParam().parse(regs)) << Testing::hex(regs->output);
  }
}

const auto byName = testing::PrintToStringParamName();
INSTANTIATE_TEST_SUITE_P(Ports, CommandOutput, testing::ValuesIn(portParsers()), byName);
INSTANTIATE_TEST_SUITE_P(Gpio, CommandOutput, testing::ValuesIn(gpioParsers()), byName);
INSTANTIATE_TEST_SUITE_P(Link, CommandOutput, testing::ValuesIn(linkParsers()), byName);
INSTANTIATE_TEST_SUITE_P(Counters, CommandOutput, testing::ValuesIn(counterParsers()), byName);
INSTANTIATE_TEST_SUITE_P(SerDes, CommandOutput, testing::ValuesIn(serDesParsers()), byName);
INSTANTIATE_TEST_SUITE_P(Diagnostics, CommandOutput, testing::ValuesIn(diagnosticParsers()),
                         byName);

using SecondOutput = Testing::SandboxTest;

TEST_F(SecondOutput, OfAnEventsQueryReplacesTheFirstOnlyWhenAccepted) {
  const auto request = EventsQuery::requestFactory();
  ASSERT_TRUE(request->readOutput(reply("01 @16 01")));
  ASSERT_FALSE(request->readOutput(reply("02 @16 31")));
  EXPECT_EQ(request->output()->eventSummary(), 1);

  ASSERT_TRUE(request->readOutput(reply("03")));
  EXPECT_EQ(texts(request->output()->eventSummary(), request->output()->portInfo()), "3 []");
}

TEST_F(SecondOutput, OfBindingsIsAddedToTheFirst) {
  const auto port = portInfoRequestFactory(5);
  ASSERT_TRUE(port->readOutput(reply("01 00 00 00 05 01 02 10")));
  ASSERT_TRUE(port->readOutput(reply("00")));
  EXPECT_EQ(text(port->output()->portInfo()),
            "[5:(phyPortId=5, partId=1, logPortId=2, bindingInfo=16)]");

  const auto partition = partInfoRequestFactory(PartId(2));
  ASSERT_TRUE(partition->readOutput(reply("02 02 00 00 08 10 09 10")));
  ASSERT_TRUE(partition->readOutput(reply("02 01 00 00 07 10")));
  EXPECT_EQ(text(partition->output()->portInfo()),
            "[0:(logPortId=0, phyPortId=7, bindingInfo=16) "
            "1:(logPortId=1, phyPortId=9, bindingInfo=16)]");
}

TEST_F(SecondOutput, OfLinkStatusReplacesTheFirstEvenWhenRejected) {
  const auto request = linkStatRequestFactory(LinkStatPortMap(1U << 3));
  ASSERT_TRUE(request->readOutput(reply("03")));
  ASSERT_FALSE(request->readOutput(reply("04")));
  EXPECT_EQ(text(request->output()->linkStat()), "[]");
}

TEST_F(SecondOutput, OfAllPinsReusesAStatusOfTheSameCount) {
  const auto request = gpioGetAllPinStatusRequestFactory();
  ASSERT_TRUE(request->readOutput(reply("07 00 09 00 01")));
  const auto first = request->output();

  const auto second = reply("07 00 09 00 00");
  ASSERT_TRUE(request->readOutput(second));
  EXPECT_THAT(second->reads, ElementsAre(4, 2));
  EXPECT_EQ(request->output(), first);
  EXPECT_EQ(first->pinValue(PinId(0)).value(), 0);

  ASSERT_TRUE(request->readOutput(reply("07 00 0A 00")));
  EXPECT_NE(request->output(), first);
}

TEST_F(SecondOutput, OfAGasReadIsAppendedByteByByte) {
  const auto request = gasReadRequestFactory(0, 3);
  const auto regs = reply("01 02 03 04");
  ASSERT_TRUE(request->readOutput(regs));
  ASSERT_TRUE(request->readOutput(regs));
  EXPECT_THAT(request->output(), ElementsAre(1, 2, 3, 1, 2, 3));

  EXPECT_FALSE(gasReadRequestFactory(0, 1025)->readOutput(regs));
  EXPECT_THAT(regs->reads, ElementsAre(1, 1, 1, 1, 1, 1));
}

}  // namespace
}  // namespace Microsemi::MRPC
