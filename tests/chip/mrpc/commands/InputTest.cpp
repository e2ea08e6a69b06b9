// What each command sends.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "BufferRegs.h"
#include "chip/mrpc/commands/AerInject.h"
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
#include "support/RangeError.h"
#include "support/Sandbox.h"

namespace Microsemi::MRPC {
namespace {

using FwDnld::DownloadRequest;
using GPIO::PinId;
using testing::ElementsAre;
using Testing::hex;
using Testing::raises;
using Testing::written;

struct Input {
  Nubo::Ptr<Request> request;
  U32 command;
  const char* bytes;
};

void expectInputs(std::initializer_list<Input> inputs) {
  for (const auto& input : inputs) {
    EXPECT_EQ(static_cast<U32>(input.request->command()), input.command) << input.bytes;
    EXPECT_EQ(hex(written(*input.request)->input), input.bytes) << "command " << input.command;
  }
}

TEST(CommandInput, PortsAndEvents) {
  expectInputs({
      {getStackBifurcationRequestFactory(4), 11, "00 04"},
      {portBindRequestFactory(PartId(1), LogPortId(3), PhyPortId(47)), 12, "00 01 03 2F"},
      {portBindRequestFactory(PartId(), LogPortId(), PhyPortId(2)), 12, "00 FF FF 02"},
      {portUnbindRequestFactory(PartId(0), LogPortId(3),
                                PortUnbindOption::PortUnbindSurpriseRemove),
       12, "01 00 03 02"},
      {portInfoRequestFactory(5), 12, "02 05"},
      {PartInfoRequest::PartInfoRequestIs(PartId(9)), 12, "03 09"},
      {EventsQuery::requestFactory(), 40, ""},
      {gasReadRequestFactory(0x134C20, 0x104), 41, "20 4C 13 00 04 01 00 00"},
      {echoRequestFactory(0x89ABCDEF), 65, "EF CD AB 89"},
  });
}

TEST(CommandInput, Gpio) {
  const auto set = gpioSetPinValueRequestFactory(PinId(300), GPIO::PinValue(1));
  expectInputs({
      {gpioGetPinDirectionRequestFactory(PinId(959)), 2, "00 00 BF 03"},
      {gpioGetPinPolarityRequestFactory(PinId(5)), 2, "01 00 05 00"},
      {gpioGetPinValueRequestFactory(PinId(5)), 2, "02 00 05 00"},
      {set, 2, "03 00 2C 01 01"},
      {gpioEnableInterruptRequestFactory(PinId(5)), 2, "04 00 05 00"},
      {gpioDisableInterruptRequestFactory(PinId(5)), 2, "05 00 05 00"},
      {gpioClearInterruptRequestFactory(PinId(5)), 2, "06 00 05 00"},
      {gpioGetAllPinStatusRequestFactory(), 2, "07 00 00 00"},
  });
  EXPECT_THAT(written(*set)->writes, ElementsAre(4, 1));
}

TEST(CommandInput, LinkStatusAndMonitor) {
  using enum LTSSM::MajorState;
  expectInputs({
      {linkStatRequestFactory(LinkStatPortMap(0x8000'0000'0208)), 28, "08 02 00 00 00 80 00 00"},
      {lTMonRequestFactory(), 17, ""},
      {lTMonBasicConfigRequestFactory(7, true, 0x84, false, 1), 17, "01 07 01 84 00 01 00"},
      {lTMonResetRequestFactory(7), 17, "02 07"},
      {lTMonTriggerConfigRequestFactory(7, 1, 2, Recovery, L2), 17, "03 07 01 02 04 0A"},
      {lTMonModeConfigRequestFactory(7, LTMonMode::LTMonTrigger), 17, "04 07 01"},
      {lTMonStatusRequestFactory(7), 17, "05 07"},
      {lTMonFreezeRequestFactory(2, LTMonFreezeAction::LTMonFreezeFreeze, 3, 0x1234), 17,
       "06 02 01 03 34 12"},
      {lTMonLogDumpRequestFactory(9, 1, 255), 17, "07 09 01 FF"},
      {lTMonPermissionReleaseRequestFactory(7), 17, "08 07"},
  });
}

TEST(CommandInput, PerformanceMonitors) {
  using Mode = PMon::SetupBandwidthCountersRequest::PortConfig::Mode;
  const auto setUpBandwidth = PMon::setupBandwidthCountersRequestFactory();
  setUpBandwidth->portIs({PhyPortId(9), Mode::Raw});
  setUpBandwidth->portIs({PhyPortId(3), Mode::Raw});
  setUpBandwidth->portIs({PhyPortId(9), Mode::Payload});
  const auto getBandwidth = PMon::getBandwidthCounterRequestFactory();
  getBandwidth->portIs({4, true});
  getBandwidth->portIs({7, false});
  const auto setUpLatency = PMon::setupLatencyCounterRequestFactory();
  setUpLatency->portIs(PhyPortId(5), PMon::IngressPortId(PMon::IngressPortId::all));
  const auto getSetup = PMon::getLatencyCounterSetupRequestFactory();
  const auto getLatency = PMon::getLatencyCounterRequestFactory();
  getLatency->clearIs(false);
  for (const int port : {5, 2, 5}) {
    getSetup->portIs(PhyPortId(port));
    getLatency->portIs(PhyPortId(port));
  }

  expectInputs({
      {setUpBandwidth, 7, "0C 02 03 00 09 01"},
      {getBandwidth, 7, "01 02 04 01 07 00"},
      {setUpLatency, 7, "04 01 05 3F"},
      {getSetup, 7, "05 02 02 05"},
      {getLatency, 7, "06 02 00 02 05"},
      {PMon::getLatencyCounterRequestFactory(), 7, "06 00 01"},
  });
}

TEST(CommandInput, SerDes) {
  using Peak = SerDesRxPeakValue;
  expectInputs({
      {eyeCaptureRequestFactory(7, 2, 4), 15, "07 02 04"},
      {triggerVHistRequestFactory(5, 0xFF'81'0A0B0C0D), 16,
       "00 00 00 00 00 00 00 00 10 00 00 00 05 00 00 00 81 00 00 00 0D 0C 0B 0A"},
      {vHistStatusRequestFactory(), 16, "01"},
      {abortVHistRequestFactory(), 16, "FF"},
      {enablePortAdaptationObjsDumpRequestFactory(7, true), 19,
       "00 00 00 00 07 00 00 00 01 00 00 00"},
      {dumpGen3TxObjsRequestFactory(7), 19, "02 00 00 00 07 00 00 00"},
      {serDesRxPeakControlRequestFactory(9, SerDesRxPeakControlAction::RxPeakSet,
                                         SerDesRxPeakGenSet(5), Peak(2), Peak(3), Peak(7)),
       20, "09 01 05 02 03 07"},
      {serDesRxTxPresetHintSetRequestFactory(
           9, {.uspRxPresetHint = 2, .uspTxPreset = 3, .dspRxPresetHint = 4, .dspTxPreset = 7}),
       21, "01 09 02 03 04 07"},
      {serDesRxTxPresetHintGetStatusRequestFactory(9), 21, "02 09"},
      {serDesLocalTxFsLfSetRequestFactory(9, {.fs = 63, .lf = 20}), 21, "03 09 3F 14"},
      {serDesLocalTxFsLfGetStatusRequestFactory(9), 21, "04 09"},
      {serDesLocalTxCoefSetRequestFactory(9, {.enable = true, .c0 = 2, .c1 = 48, .c2 = 6}), 21,
       "05 09 01 02 30 06"},
      {serDesLocalTxCoefGetStatusRequestFactory(9), 21, "06 09"},
      {serDesFarEndTxPresetSetRequestFactory(9, {.enable = true, .preset = 15}), 21, "07 09 01 0F"},
      {serDesFarEndTxPresetGetStatusRequestFactory(9), 21, "08 09"},
  });
}

TEST(CommandInput, Diagnostics) {
  using namespace AerInject;
  const auto withHeader =
      uncorrErrorRequestFactory(PhyPortId(3), UncorrErrors::uncorrInternalError);
  withHeader->hdr0Is(0xA0);
  withHeader->hdr1Is(0xA1);
  withHeader->hdr2Is(0xA2);
  withHeader->hdr3Is(0xA3000000);

  expectInputs({
      {analyzerConfigRequestFactory(StackId(5), 0x81, 0x40002, AnalyzerTlpFill(511)), 18,
       "00 00 00 00 05 00 00 00 81 00 00 00 02 00 04 00 FF 01 00 00"},
      {analyzerOperationRequestFactory(StackId(5), AnalyzerOp::AnalyzerOpForce), 18,
       "01 00 00 00 05 00 00 00 02 00 00 00"},
      {analyzerStatusRequestFactory(StackId(5)), 18, "02 00 00 00 05 00 00 00"},
      {analyzerDataRequestFactory(StackId(5), AnalyzerAramAddr(300), AnalyzerDumpCount(35)), 18,
       "04 00 00 00 05 00 00 00 2C 01 00 00 23 00 00 00"},
      {corrErrorRequestFactory(PhyPortId(3), CorrErrors::badDllp), 42,
       "01 03 00 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {corrErrorRequestFactory(PhyPortId(3), CorrErrors{32}), 42,
       "01 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {withHeader, 42, "00 03 00 00 00 00 40 00 A0 00 00 00 A1 00 00 00 A2 00 00 00 00 00 00 A3"},
      {appLogReadRequestFactory(AppLogCommand::AppLogReadRam, AppLogDumpType::DumpTail, 992,
                                AppLogReadRequest::startInvalid),
       6, "00 01 00 00 00 00 00 00 E0 03 00 00 00 00 00 00 FF FF FF FF"},
      {fatalErrLogReadRequestFactory(FatalErrLogCommand::ReadFlashThrInfo, 0x10203, 1012), 6,
       "06 00 00 00 03 02 01 00 F4 03 00 00"},
  });
}

TEST(CommandInput, FirmwareDownload) {
  expectInputs({
      {FwDnld::getStatusRequestFactory(), 5, "00"},
      {FwDnld::downloadRequestFactory(DownloadRequest::ToggleOpt::doNotToggle, 0x10203, 0x40506, 2),
       5, "01 01 00 00 03 02 01 00 06 05 04 00 02 00 00 00 00 00"},
      {FwDnld::toggleRequestFactory(1, 0), 5, "02 01 00"},
  });
}

TEST(CommandInput, WhatCannotBeSentOrStoredIsRefusedWhenBuilt) {
  EXPECT_THAT([] { return FwDnld::downloadRequestFactory({}, 0, 5000, 1009); },
              raises("dataLength 1009 > 1008 not allowed"));
  EXPECT_THAT([] { return lTMonLogDumpRequestFactory(0, 2, 255); },
              raises("dumpIdx 2 + dumpLen 255 > 256 not allowed"));
}

class ImageFile : public Testing::SandboxTest {
 protected:
  static constexpr auto option = DownloadRequest::ToggleOpt::doNotToggle;

  ~ImageFile() override { ::close(fd); }

  /// No two of its pieces are alike.
  void imageIs(std::size_t size) {
    image.resize(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>(i % 251);
    writeFile("/image", image);
  }

  Nubo::String image;
  const Nubo::String path = writeFile("/image", "");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
};

TEST_F(ImageFile, GoesOutWholeInPiecesThatFillTheBuffer) {
  const std::map<std::size_t, std::vector<Nubo::String>> heads = {
      {0, {"01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 last"}},
      {1008, {"01 01 00 00 00 00 00 00 F0 03 00 00 F0 03 00 00 last"}},
      {1009,
       {"01 01 00 00 00 00 00 00 F1 03 00 00 F0 03 00 00",
        "01 01 00 00 F0 03 00 00 F1 03 00 00 01 00 00 00 last"}},
      {2500,
       {"01 01 00 00 00 00 00 00 C4 09 00 00 F0 03 00 00",
        "01 01 00 00 F0 03 00 00 C4 09 00 00 F0 03 00 00",
        "01 01 00 00 E0 07 00 00 C4 09 00 00 E4 01 00 00 last"}},
  };
  for (const auto& [size, expected] : heads) {
    imageIs(size);
    std::vector<Nubo::String> sentHeads;
    Nubo::String sentData;
    for (auto piece = DownloadRequest::first(fd, option); piece; piece = piece->next(fd)) {
      const auto input = written(*piece)->input;
      sentHeads.push_back(hex(std::span(input).first(16)) + (piece->isLast() ? " last" : ""));
      sentData.append(input.begin() + 16, input.end());
    }
    EXPECT_EQ(sentHeads, expected);
    EXPECT_EQ(sentData, image);
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  EXPECT_THAT(traces, testing::IsEmpty());
}

TEST_F(ImageFile, ThatShrinksEndsTheChainBeforeItsLastPiece) {
  imageIs(2500);
  const auto piece = DownloadRequest::first(fd, option);
  std::filesystem::resize_file(path, 1500);

  EXPECT_FALSE(piece->isLast());
  EXPECT_FALSE(piece->next(fd));
  EXPECT_FALSE(piece->next(-1));
  EXPECT_THAT(traces,
              ElementsAre(fmt::format("::pread(fd={}, count=1008, offset=1008): 492, Success", fd),
                          "::pread(fd=-1, count=1008, offset=1008): -1, Bad file descriptor"));
}

TEST_F(ImageFile, MustBeARegularFileBelowFourGibibytes) {
  std::filesystem::resize_file(path, 0xFFFF'FFFF);
  EXPECT_EQ(DownloadRequest::first(fd, option)->imgLength(), 0xFFFF'FFFF);
  std::filesystem::resize_file(path, 0x1'0000'0000);
  EXPECT_FALSE(DownloadRequest::first(fd, option));

  const int directory = ::open(root().c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(DownloadRequest::first(directory, option));
  ::close(directory);

  EXPECT_FALSE(DownloadRequest::first(-1, option));
  EXPECT_THAT(traces, ElementsAre(testing::EndsWith("st_size=4294967296"),
                                  testing::HasSubstr("): 0, st_mode=0x4"),
                                  "::fstat(fd=-1): -1, Bad file descriptor"));
}

TEST_F(ImageFile, HasNothingAfterAPieceThatEndsBeyondIt) {
  imageIs(5000);
  EXPECT_FALSE(FwDnld::downloadRequestFactory(option, 90, 100, 20)->next(fd));

  const auto wrapping = FwDnld::downloadRequestFactory(option, 0xFFFF'FFFF, 100, 101);
  EXPECT_FALSE(wrapping->isLast());
  EXPECT_FALSE(wrapping->next(fd));
}

}  // namespace
}  // namespace Microsemi::MRPC
