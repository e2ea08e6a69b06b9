#include "chip/MEP.h"
#include "chip/RegisterTest.h"
#include "chip/mrpc/Client.h"
#include "chip/mrpc/MmioDriver.h"
#include "chip/mrpc/Svc.h"
#include "chip/ntb/NtbCfg.h"
#include "sim/Switch.h"

namespace Microsemi {
namespace {

struct Mep : Testing::SandboxTest {
  Mep() { chip.plugIn(); }

  Sim::Switch chip;
  const Nubo::Ptr<MEP> mep = MEP::fromUpstreamBrAddr(chip.upstreamBridge());
};

TEST_F(Mep, EachBlockGetsAnEnabledWindowOfItsOwn) {
  const auto other = MEP::fromUpstreamBrAddr({0x12, 0xA3, 0x1F, 0});
  std::vector<Nubo::String> opened;
  Nubo::Ptr<Testing::MemoryWindow> last;
  Fru::windowProviderIs([&](const Fru::PciWindow& window) {
    EXPECT_EQ(window.address, (Inventory::PciAddress{0x12, 0xA3, 0x1F, 1}));
    opened.push_back(
        fmt::format("{} {} {:#x}+{:#x}", window.name, window.resource, window.offset, window.size));
    return last = Nubo::make<Testing::MemoryWindow>(window.size);
  });

  other->mrpcRegs();
  other->topCfg();
  other->eventsRegs();
  other->sysInfoRegs();
  other->partCfg(PartId(47));
  other->ntbCfg();
  other->pciHamImpl("nt(2)", Pci::BarNo(2), 0, 0x8000);
  other->brCsr(PffInstId(0));
  other->vepCsr(PffInstId(254));
  EXPECT_EQ(last->attributes["enable"], "1");

  // These would lie beyond the last function's block.
  EXPECT_FALSE(other->vepCsr(PffInstId()));
  EXPECT_FALSE(other->brCsr(PffInstId()));

  EXPECT_THAT(opened, testing::ElementsAre("0012:a3:1f.1::mrpcRegs resource0 0x0+0x1000",
                                           "0012:a3:1f.1::topCfg resource0 0x1000+0x800",
                                           "0012:a3:1f.1::eventsRegs resource0 0x1800+0x800",
                                           "0012:a3:1f.1::sysInfoRegs resource0 0x2000+0x2000",
                                           "0012:a3:1f.1::partCfg(47) resource0 0xfc00+0x400",
                                           "0012:a3:1f.1::ntbCfg resource0 0x10000+0x124000",
                                           "0012:a3:1f.1::nt(2) resource2 0x0+0x8000",
                                           "0012:a3:1f.1::brCsr(0) resource0 0x134000+0x1000",
                                           "0012:a3:1f.1::vepCsr(254) resource0 0x232000+0x1000"));
}

TEST_F(Mep, FindsTheFunctionsOfItsPartition) {
  const auto partition = mep->topCfg()->localPartId();
  ASSERT_EQ(partition, PartId(chip.partition()));
  const auto partCfg = mep->partCfg(partition);

  const auto bridge = mep->brCsr(partCfg->dspPffInstId(4));
  ASSERT_TRUE(bridge);
  chip.poke<U8>(chip.bridgeHeader({chip.partition(), 5}) + 0x19, 0x42);
  EXPECT_EQ(bridge->secondaryBus(), 0x42);

  EXPECT_TRUE(mep->vepCsr(partCfg->vepPffInstId()));
  EXPECT_FALSE(mep->brCsr(partCfg->vepPffInstId()));
  EXPECT_FALSE(mep->vepCsr(partCfg->uspPffInstId()));
}

TEST_F(Mep, OffersTheCommandChannelDirectlyAndThroughTheSocket) {
  EXPECT_FALSE(mep->mrpcDriver(static_cast<MEP::MrpcIf>(2)));
  EXPECT_FALSE(mep->mrpcDriver(MEP::MrpcIf::Client)) << "nobody serves the switch yet";

  const auto direct = mep->mrpcDriver(MEP::MrpcIf::Mmio);
  EXPECT_TRUE(Nubo::as<MRPC::MmioDriver>(direct));
  const auto service = MRPC::Svc::listen("0000:03:00.1", direct);
  const auto client = mep->mrpcDriver(MEP::MrpcIf::Client);
  ASSERT_TRUE(Nubo::as<MRPC::Client>(client));

  const auto echo = Nubo::make<MRPC::Request>(MRPC::Command::MRPC_ECHO);
  client->rqEnq(echo);
  loop.runFor(0.1);
  EXPECT_TRUE(echo->completion()->isSuccess());
}

}  // namespace
}  // namespace Microsemi
