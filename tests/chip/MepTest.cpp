/*
 * Checks how MEP gives access to a switch's registers: which windows it opens, which identifiers
 * it refuses, how it finds the functions of its partition and which command drivers it offers. MEP
 * is made from the address of the upstream bridge and asks the window provider for each block. Two
 * tests install a provider that hands out LoggingWindow objects, which record what is asked for.
 * The others work on the simulated chip and compare what MEP reads with what the test knows of it.
 */
#include <fmt/ranges.h>

#include "chip/MEP.h"
#include "chip/RegisterTest.h"
#include "chip/mrpc/Client.h"
#include "chip/mrpc/MmioDriver.h"
#include "chip/mrpc/Svc.h"
#include "chip/ntb/NtbCfg.h"
#include "sim/Switch.h"

namespace Microsemi {
namespace {

// The chip is declared before mep, whose initializer needs its address. The chip is plugged in
// after both are built, so making a MEP has to work without it.
struct Mep : Testing::SandboxTest {
  Mep() { chip.plugIn(); }

  Sim::Switch chip;
  const Nubo::Ptr<MEP> mep = MEP::fromUpstreamBrAddr(chip.upstreamBridge());
};

/// Writes down, in order, what is done to it; its registers read 0.
class LoggingWindow : public Fru::HamImpl {
 public:
  // The name packs everything that was asked for into one string, so a single comparison covers
  // block, resource, offset and size.
  explicit LoggingWindow(const Fru::PciWindow& window)
      : HamImpl(fmt::format("{} {} {:#x}+{:#x}", window.name, window.resource, window.offset,
                            window.size),
                window.size) {}

  void attributeIs(const Nubo::String& name, const Nubo::String& value) override {
    log.push_back(fmt::format("{}={}", name, value));
  }

  Nubo::String text() const { return fmt::format("{}: {}", name(), fmt::join(log, ", ")); }

  std::vector<Nubo::String> log;

 private:
  Nubo::String attach() override {
    log.emplace_back("open");
    return {};
  }
  U64 load(U32 offset, unsigned width) override {
    log.push_back(fmt::format("r{} {:#x}", 8 * width, offset));
    // Reading 0 as a header type is enough here, as the test looks at the accesses and not at the
    // results.
    return 0;
  }
  void store(U32 offset, unsigned width, U64 /*value*/) override {
    log.push_back(fmt::format("w{} {:#x}", 8 * width, offset));
  }
};

TEST_F(Mep, EachBlockGetsAnEnabledWindowOfItsOwn) {
  // The upstream bridge is function 0 of its device, and the windows must go to function 1 of the
  // same device.
  const auto other = MEP::fromUpstreamBrAddr({0x12, 0xA3, 0x1F, 0});
  std::vector<Nubo::Ptr<LoggingWindow>> windows;
  Fru::windowProviderIs([&](const Fru::PciWindow& window) {
    EXPECT_EQ(window.address, (Inventory::PciAddress{0x12, 0xA3, 0x1F, 1}));
    // The list keeps its own reference to each window, so the logs can be read after MEP has let
    // go of it.
    return windows.emplace_back(Nubo::make<LoggingWindow>(window));
  });

  other->mrpcRegs();
  other->topCfg();
  other->eventsRegs();
  other->sysInfoRegs();
  // 47 is the highest partition. Its block at 0xfc00 with size 0x400 ends at 0x10000, exactly
  // where the ntbCfg window begins.
  other->partCfg(PartId(47));
  other->ntbCfg();
  other->pciHamImpl("nt(2)", Pci::BarNo(2), 0, 0x8000);
  other->pffCsrHamImpl("pffCsr", PffInstId(7));
  other->brCsr(PffInstId(0));
  // Function blocks are 0x1000 apart from 0x134000 on, so number 254 lies at 0x134000 + 0xfe000 =
  // 0x232000.
  other->vepCsr(PffInstId(254));

  // Each is enabled, then opened before anything reads it; only the headers are looked at.
  std::vector<Nubo::String> seen;
  seen.reserve(windows.size());
  for (const auto& window : windows) seen.push_back(window->text());
  EXPECT_THAT(seen,
              testing::ElementsAre(
                  "0012:a3:1f.1::mrpcRegs resource0 0x0+0x1000: enable=1, open",
                  "0012:a3:1f.1::topCfg resource0 0x1000+0x800: enable=1, open",
                  "0012:a3:1f.1::eventsRegs resource0 0x1800+0x800: enable=1, open",
                  "0012:a3:1f.1::sysInfoRegs resource0 0x2000+0x2000: enable=1, open",
                  "0012:a3:1f.1::partCfg(47) resource0 0xfc00+0x400: enable=1, open",
                  "0012:a3:1f.1::ntbCfg resource0 0x10000+0x124000: enable=1, open",
                  "0012:a3:1f.1::nt(2) resource2 0x0+0x8000: enable=1, open",
                  "0012:a3:1f.1::pffCsr resource0 0x13b000+0x1000: enable=1, open",
                  "0012:a3:1f.1::brCsr(0) resource0 0x134000+0x1000: enable=1, open, r8 0xe",
                  "0012:a3:1f.1::vepCsr(254) resource0 0x232000+0x1000: enable=1, open, r8 0xe"));
}

TEST_F(Mep, OpensNoWindowOutsideTheBlocks) {
  // An undefined partition or function would lie in the next block of the address space, or
  // beyond the last.
  const struct {
    const char* call;
    std::function<bool()> opens;
  } calls[] = {
      {"partCfg", [&] { return bool(mep->partCfg(PartId())); }},
      {"pffCsrHamImpl", [&] { return bool(mep->pffCsrHamImpl("pffCsr", PffInstId())); }},
      {"vepCsr", [&] { return bool(mep->vepCsr(PffInstId())); }},
      {"brCsr", [&] { return bool(mep->brCsr(PffInstId())); }},
  };
  std::vector<Nubo::String> opened;
  Fru::windowProviderIs([&](const Fru::PciWindow& window) {
    opened.push_back(window.name);
    // Hands out a usable window, so an empty result below cannot be put down to the provider. The
    // list must stay empty too, since MEP has to refuse before it asks.
    return Nubo::make<LoggingWindow>(window);
  });
  for (const auto& [call, opens] : calls) EXPECT_FALSE(opens()) << call;
  EXPECT_THAT(opened, testing::IsEmpty());
}

TEST_F(Mep, FindsTheFunctionsOfItsPartition) {
  const auto partition = mep->topCfg()->localPartId();
  ASSERT_EQ(partition, PartId(chip.partition()));
  const auto partCfg = mep->partCfg(partition);

  // Index 4 among the downstream functions is bridge 5 of the partition in the simulation.
  const auto bridge = mep->brCsr(partCfg->dspPffInstId(4));
  ASSERT_TRUE(bridge);
  // 0x19 is the secondary bus number in a PCI bridge header. It is written after the handle was
  // made, so the handle must read the register itself.
  chip.poke<U8>(chip.bridgeHeader({chip.partition(), 5}) + 0x19, 0x42);
  EXPECT_EQ(bridge->secondaryBus(), 0x42);

  // Both accessors check the kind of function behind an identifier: the management endpoint is
  // refused as a bridge, and the upstream bridge as an endpoint.
  EXPECT_TRUE(mep->vepCsr(partCfg->vepPffInstId()));
  EXPECT_FALSE(mep->brCsr(partCfg->vepPffInstId()));
  EXPECT_FALSE(mep->vepCsr(partCfg->uspPffInstId()));
}

TEST_F(Mep, OffersTheCommandChannelDirectlyAndThroughTheSocket) {
  // A value beyond the two interfaces gives no driver.
  EXPECT_FALSE(mep->mrpcDriver(static_cast<MEP::MrpcIf>(2)));
  EXPECT_FALSE(mep->mrpcDriver(MEP::MrpcIf::Client)) << "nobody serves the switch yet";

  const auto direct = mep->mrpcDriver(MEP::MrpcIf::Mmio);
  EXPECT_TRUE(Nubo::as<MRPC::MmioDriver>(direct));
  // The service listens under the address of the switch's function 1, where the client looks for
  // it, and passes requests on to the direct driver. It has to stay alive until the echo is
  // answered.
  const auto service = MRPC::Svc::listen("0000:03:00.1", direct);
  const auto client = mep->mrpcDriver(MEP::MrpcIf::Client);
  ASSERT_TRUE(Nubo::as<MRPC::Client>(client));

  const auto echo = Nubo::make<MRPC::Request>(MRPC::Command::MRPC_ECHO);
  client->rqEnq(echo);
  // Queuing the request does not complete it. The completion may be looked at only after the loop
  // has carried it to the service and back.
  loop.runFor(0.1);
  EXPECT_TRUE(echo->completion()->isSuccess());
}

}  // namespace
}  // namespace Microsemi
