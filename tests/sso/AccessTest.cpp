// The road to the peer's devices: its bridges, the NTB window, and the plug-ins that use them.
#include <filesystem>
#include <fstream>

#include "Standby.h"
#include "platform/runtime/Root.h"
#include "sso/DmaAbort.h"
#include "sso/MicrosemiPlugins.h"
#include "sso/PeerBridge.h"
#include "support/Plugins.h"

namespace Testing {
namespace {

using namespace Tarnwell::SSO;
using Action = MicrosemiPlugins::Action;
using Inventory::NonTransparentDeviceType;
using Oxel::System::currentTime;
using PlxPlugin::Resource;
using Sim::Ntb;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
namespace Gas = Sim::Gas;
namespace Header = Sim::Gas::Header;

constexpr U32 ntControl = Gas::ntbControl(Standby::local);
constexpr U32 bar2Setup = ntControl + 0x60;
constexpr U32 requesterRows = ntControl + 0x400;
constexpr U32 endpointMap = Gas::ntbInfo + 0x04;
// Each partition's entry takes 16 bytes, so the map of partition 2 is at ntbInfo + 0x44.
constexpr U32 destinationMap(U32 partition) { return Gas::ntbInfo + 0x24 + 16 * partition; }

TEST(Unsupported, ASwitchIsRefusedWithItsReasonAndHoldsNothingUp) {
  const Nubo::String noHost = "the upstreamBus chain does not lead to a host bridge.";
  const auto config = [](Standby& s, const char* name) {
    return s.rig.pciConfigDir->pciDeviceConfig(name);
  };
  // Each name is also the exact reason expected in the log. The map 0b100 holds partition 2 alone,
  // so local partition 1 is missing from it. A zero destination map for partition 2 removes its
  // road back to us, and one requester row is too few because two are needed.
  const std::vector<Mishap> reasons{
      {"local partId 255 not in 0000:03:1f.1::ntbCfg.info.epMap.",
       [](Standby& s) { s.chip.poke<U8>(Gas::ntbInfo + 1, 0xFF); }},
      {"local partId 48 not in 0000:03:1f.1::ntbCfg.info.epMap.",
       [](Standby& s) { s.chip.poke<U8>(Gas::ntbInfo + 1, 48); }},
      {"local partId 1 not in 0000:03:1f.1::ntbCfg.info.epMap.",
       [](Standby& s) { s.chip.poke<U32>(endpointMap, 0b100); }},
      {"local partId 1 has no equivalent peer partition.",
       [](Standby& s) { s.chip.poke<U32>(destinationMap(2), 0); }},
      {"0000:03:1f.1::ntbCfg.partCtrl[1].barSetup[2] not valid.",
       [](Standby& s) { s.chip.poke<U32>(bar2Setup, 0xC); }},
      {"0000:03:1f.1::ntbCfg.partCtrl[1].reqIdTable[] has only 1 rows.",
       [](Standby& s) { s.chip.poke<U16>(ntControl + 0x1C, 1); }},
      {noHost, [&](Standby& s) { config(s, "sw0.usp")->upstreamBusDel("host1"); }},
      {noHost, [&](Standby& s) { config(s, "host1")->upstreamBusIs("sw0.usp", 1); }},
      {noHost, [](Standby& s) { s.rig.pciConfigDir->pciDeviceConfigDel("host1"); }},
      {noHost,
       [](Standby& s) {
         s.rig.database->getEntity<Oxel::Dir>("hardware/pciDeviceMap")->deleteEntity("config");
       }},
      {"host bridge host1 has no PCI device status.",
       [](Standby& s) {
         s.rig.chassis.withheldIs("host1", true);
         s.rig.pciStatusDir->pciDeviceStatusDel("host1");
       }},
      {"host bridge host1 has the impossible address 0000:00:20.0.",
       [](Standby& s) {
         // A PCI device number has five bits and ends at 31. Device 32 is printed in hexadecimal,
         // hence the 20 in the expected address.
         s.rig.pciStatusDir->pciDeviceStatus("host1")->addressIs({0, 0, 32, 0});
       }},
      {"peer partition has no upstream port header.",
       [](Standby& s) { s.chip.poke<U8>(s.peerHeader(0) + Header::type, 0); }},
      {"peer partition has no endpoint header.",
       [](Standby& s) { s.chip.poke<U8>(Gas::partitionConfig(Standby::peer) + 0x14, 0xFF); }},
      {"ntd b has no downstream bridge.",
       [&](Standby& s) { config(s, "sw0.dsp1")->childBusDel("sw0.b"); }},
      {"ntd b has no downstream bridge.",
       [](Standby& s) { s.chip.poke<U8>(s.peerHeader(2) + Header::type, 0); }},
      {"ntd b has no downstream bridge.",
       [](Standby& s) { s.sw.config->bridge("dsp1")->hamIs(nullptr); }},
  };
  for (const auto& reason : reasons) {
    SCOPED_TRACE(reason.name);
    Standby s;
    // The damage must be done before the launch, which is when the switch is judged.
    reason.happen(s);
    s.launch();
    // Each also passes on an empty list, so without this line a refusal that logs nothing would go
    // unnoticed.
    EXPECT_THAT(s.logs, testing::Not(IsEmpty()));
    EXPECT_THAT(s.logs, Each("PM853X_SSO_UNSUPPORTED: Failed to configure card sw0 for SSO: " +
                             reason.name));
    EXPECT_TRUE(s.rig.stageStatus->stageRequestHas("PCIEAcquired"));
    s.startStages();
    // Zero seconds are enough: the one report has to come without any simulated time passing.
    s.loop.runFor(0);
    EXPECT_THAT(s.reports, SizeIs(1));
    EXPECT_FALSE(s.isMarked());
  }
}

/// The parts of a switchover machine, without the machine or an agent.
class Access : public testing::Test, public Standby {
 protected:
  // The order matters: the device map needs the peer partition that nt has found, and the window
  // needs both. The loop runs once before any of them is built.
  void SetUp() override {
    loop.runFor(0);
    nt = makeNt();
    pdm = peerDomainFactory(mep, sw.config, nt->peerPartId(), rig.pciConfigDir)->map();
    window = DmaAbort::ntbWindowFactory(nt->ntbHamImpl(mep), nt, pdm);
  }

  Nubo::Ptr<NtConfigSm> makeNt() const {
    return NtConfigSm::fromMep("sw0", mep, sw.config, rig.pciConfigDir, rig.pciStatusDir);
  }
  Nubo::Ptr<MicrosemiPlugins> loadPlugins() const {
    // Plug-ins are loaded here and Probe::ssoHook runs during the load, so a test must arrange its
    // plug-in files and its hook before this call.
    return microsemiPluginsFactory(sw.config, rig.peerPciStatusDir, window);
  }
  bool acquire(MicrosemiPlugins& plugins, const char* device) const {
    // Acquire reaches the device through the window while the peer still has it. Release goes to
    // the device as our own, after its port has moved.
    return plugins.run(ntd(device), Action::Acquire, PciAccess::Type::NonTransparent);
  }
  bool release(MicrosemiPlugins& plugins, const char* device) const {
    return plugins.run(ntd(device), Action::Release, PciAccess::Type::Transparent);
  }
  NtdPtr ntd(const char* device) const { return sw.config->nonTransparentDevice(device); }

  Nubo::Ptr<Microsemi::MEP> mep = Microsemi::mEPFactory(chip.managementEndpoint());
  Nubo::Ptr<NtConfigSm> nt;
  Nubo::Ptr<PeerDomain::DeviceMap> pdm;
  Nubo::Ptr<DmaAbort::NtbWindow> window;
};

TEST_F(Access, ThePeerIsTheLowestOtherPartitionWithARoadBothWays) {
  chip.poke<U16>(ntControl + 0x1C, 2);  // Just enough rows.
  // Bits 1, 3, 40 and 41 are set, so partition 2 has no endpoint here although partition 1 can
  // reach it. Partition 3 has an endpoint but is given no road back. That leaves 40 and 41, and
  // the lower one wins. Both lie above bit 31, so the upper half of each map has to be read too.
  chip.poke<U64>(endpointMap, 0x300'0000'000A);
  chip.poke<U64>(destinationMap(1), 0x300'0000'000E);  // Itself, 2, 3, 40 and 41.
  for (const U32 partition : {40, 41}) chip.poke<U64>(destinationMap(partition), 0b10);
  EXPECT_EQ(makeNt()->peerPartId(), Microsemi::PartId(40));
}

TEST_F(Access, AnUndefinedPeerPartitionHasNoBridges) {
  const auto domain = peerDomainFactory(mep, sw.config, Microsemi::PartId(), rig.pciConfigDir);
  EXPECT_FALSE(domain->usp());
  EXPECT_FALSE(domain->vep());
  EXPECT_FALSE(domain->dsp("a"));
  EXPECT_FALSE(domain->brCsr("dsp0"));
  EXPECT_FALSE(domain->map());
  // Five lookups have been made, but the reason is logged once.
  EXPECT_EQ(logsWith("peer partition has no upstream port header."), 1U);
}

TEST_F(Access, AcquireChangesOnlyItsOwnBitsAndReleasePutsThemBack) {
  const auto before = peerRegisters();
  // Nothing has been acquired yet, so this release has nothing to restore and must write nothing.
  pdm->release();
  EXPECT_EQ(peerRegisters(), before);

  ASSERT_TRUE(pdm->acquire());
  // The upstream port gains bits 0 and 1 of its command register and has its bus numbers cleared;
  // the endpoint gains bits 1 and 2. The three device bridges show 0x15, which is 0x1D without bit
  // 3, the completion redirect that would cut off reads through the window. The last bridge leads
  // to none of the devices and stays at 0x1D.
  EXPECT_THAT(peerRegisters(), ElementsAre(0x0143, 0, 0x0146, 0x15, 0x15, 0x15, 0x1D));
  pdm->release();
  EXPECT_EQ(peerRegisters(), before);
}

TEST_F(Access, ASecondReleaseLeavesTheUpstreamPortAlone) {
  ASSERT_TRUE(pdm->acquire());
  pdm->release();
  // These values stand for a later change by someone else. The first release has used up what
  // acquire saved, so the second must not write the old values over them.
  chip.poke<U16>(peerHeader(0) + Header::command, 0x0140);
  chip.poke<U32>(peerHeader(0) + Header::busNumbers, 0x00050403);
  pdm->release();
  EXPECT_EQ(chip.peek<U16>(peerHeader(0) + Header::command), 0x0140);
  EXPECT_EQ(chip.peek<U32>(peerHeader(0) + Header::busNumbers), 0x00050403U);
}

TEST_F(Access, BridgesThatNeedNoChangeAreLeftAsTheyAre) {
  // The registers already hold what acquire would set. Release has to put back what was there
  // before, not simply clear the bits that acquire wants, or these settings would be lost.
  chip.poke<U16>(peerHeader(0) + Header::command, 0x0143);
  chip.poke<U32>(peerHeader(0) + Header::busNumbers, 0);
  chip.poke<U16>(chip.endpointHeader(peer) + Header::command, 0x0146);
  chip.poke<U16>(peerHeader(2) + Header::acsControl, 0x15);
  const auto before = peerRegisters();
  EXPECT_TRUE(pdm->acquire());
  pdm->release();
  EXPECT_EQ(peerRegisters(), before);
}

TEST_F(Access, ReleaseRestoresNothingThatWasReadWhileTheSwitchWasAway) {
  const auto before = peerRegisters();
  // An absent switch reads as all ones. If acquire kept such values as the old state, release
  // would write them into the real registers once the switch is back.
  chip.absent = true;
  EXPECT_FALSE(pdm->acquire());
  chip.absent = false;
  pdm->release();
  EXPECT_EQ(peerRegisters(), before);
}

TEST_F(Access, ErrorStatusIsClearedAtAcquireMapAndRelease) {
  // One register is taken from each kind of header: the upstream port, the endpoint and a
  // downstream bridge.
  const std::array registers{peerHeader(0) + Header::uncorrectableStatus,
                             chip.endpointHeader(peer) + Header::correctableStatus,
                             peerHeader(3) + Header::uncorrectableStatus};
  const std::array<std::function<void()>, 3> steps{
      [&] { pdm->acquire(); }, [&] { window->map({}); }, [&] { pdm->release(); }};
  for (const auto& step : steps) {
    // The errors are set again before each step, so a step cannot pass on the clearing done by the
    // one before it.
    for (const U32 offset : registers) chip.poke<U32>(offset, 0x00102001);
    step();
    for (const U32 offset : registers) EXPECT_EQ(chip.peek<U32>(offset), 0U);
  }
}

TEST_F(Access, MapProgramsTheWindowAndKeepsTheOtherBits) {
  ASSERT_TRUE(window->map({0, 0x1000, 0x1000}));  // Past the reset.
  // The registers are filled beforehand so that any bit the mapping does not own shows up as kept
  // or lost.
  chip.poke<U32>(bar2Setup + 4, 0xFFFFFFFF);
  chip.poke<U64>(bar2Setup + 8, ~U64{0});
  chip.poke<U64>(requesterRows, 0xFFFF5554'FFFFAAAA);

  // The low six bits take the log2 of the size and bits 6 to 11 are kept, which is 0xFC0 here. For
  // 0x100000 the log2 is 20, or 0x14, giving 0x00100FD4. Size zero clears both fields and leaves
  // just the kept bits.
  for (const auto& [size, extent] : {std::pair<U64, U32>{0x100000, 0x00100FD4},
                                     {0x1000, 0x00001FCC},
                                     {0x80000000, 0x80000FDF},
                                     {0, 0x00000FC0}}) {
    ASSERT_TRUE(window->map({0, 0xFEDC'BA98'7650'0123, size}));
    EXPECT_EQ(chip.peek<U32>(bar2Setup), 0x1DU);
    EXPECT_EQ(chip.peek<U32>(bar2Setup + 4), extent);
    // The low twelve bits of the address, 0x123, are dropped. In their place are the kept 0xFC0
    // and the peer's partition, 2.
    EXPECT_EQ(chip.peek<U64>(bar2Setup + 8), 0xFEDC'BA98'7650'0FC2U);
    // Bus 0x80, device 2, function 1 packs to 0x8011. The lower half keeps 0xAAAA and gains bit 0,
    // which makes 0xAAAB.
    EXPECT_EQ(chip.peek<U32>(requesterRows), 0x8011AAABU);  // The host bridge, 80:02.1.
    EXPECT_EQ(chip.peek<U32>(requesterRows + 4), 0x0A015555U);
  }
}

TEST_F(Access, MapProgramsNothingForARepeatOrASizeThatItCannotExpress) {
  const Resource resource{0, 0x1'0000'0000, 0x100000};
  ASSERT_TRUE(window->map(resource));
  // A size must be a power of two from 4 KiB up that fits in 32 bits. 0x800 is too small, 0x3000
  // is no power of two and 0x1'0000'0000 is too large. The base differs from the mapped one, so
  // none of these can be taken for a repeat.
  for (const U64 size : {0x1UL, 0x800UL, 0x3000UL, 0x1'0000'0000UL, ~0UL}) {
    EXPECT_FALSE(window->map({0, 0x2'0000'0000, size})) << size;
  }
  // The refused sizes have not displaced the first mapping. Asking for it again succeeds at once,
  // and the operations below show a single lock and configure.
  EXPECT_TRUE(window->map(resource));
  EXPECT_THAT(chip.ntb().operations(),
              ElementsAre(Ntb::Operation::Reset, Ntb::Operation::Lock, Ntb::Operation::Configure));
}

TEST_F(Access, MapGivesUpAfterFiveSecondsAndTheNextOneShowsItsOwnResource) {
  ASSERT_TRUE(window->map({0, 0x1000, 0x1000}));
  // Lock and configure now take three seconds each. The lock ends at 3 s and the configure would
  // end at 6 s, so the limit of five covers the whole mapping and not each operation.
  chip.ntb().operationTime = 3.0;
  const Seconds start = currentTime();
  EXPECT_FALSE(window->map({0, 0x2000, 0x1000}));
  EXPECT_NEAR(currentTime() - start, 5.0, 0.002);

  chip.ntb().operationTime = 0.0005;  // The configure that is under way still takes its time.
  EXPECT_TRUE(window->map({0, 0x3000, 0x1000}));
  // The base is 0x3000 with partition 2 in the low bits. A leftover from the mapping that was
  // given up would read 0x2002.
  EXPECT_EQ(chip.peek<U64>(bar2Setup + 8), 0x3002U);
}

TEST_F(Access, ThePlxPluginsSeeEveryDeviceWithAllItsBars) {
  // Device c gets a second BAR, smaller than a page, and b loses its peer status. The context must
  // still list b, with no resources, so that its absence can be noticed.
  const auto extra = rig.peerPciStatusDir->pciDeviceStatus("sw0.c")->barIs(Hardware::BarIndex(5));
  extra->baseIs(0xF0000000);
  extra->sizeIs(0x80);
  rig.peerPciStatusDir->pciDeviceStatusDel("sw0.b");
  const auto abort = dmaAbortFactory(nt, window, sw.config, rig.pciConfigDir, rig.peerPciStatusDir);
  const auto context = abort->pluginContext();

  std::vector<Nubo::String> seen;
  for (const auto& device : context->device()) {
    seen.push_back(fmt::format("{} {} {}", device->name(), device->type(), device->barIndex()));
    for (const auto& [index, bar] : device->resource()) {
      seen.back() += fmt::format(", {} {:x}+{:x}", bar.index, bar.base, bar.size);
    }
  }
  EXPECT_THAT(seen, ElementsAre("sw0.a forwardingChip 0, 0 3800000000+400000", "sw0.b generic 0",
                                "sw0.c generic 2, 2 3800800000+400000, 5 f0000000+80"));

  // With a device missing, or with none at all, they do not run.
  Probe::plxHook = [](auto&) { ADD_FAILURE(); };
  EXPECT_FALSE(abort->run(context));
  EXPECT_FALSE(abort->run(Nubo::make<PlxPlugin::PluginContext>(window)));
}

TEST_F(Access, ADriverIsKeptFromAGoodAcquireToTheNextRelease) {
  // The ports have not moved, so a release that reaches a driver fails.
  const auto plugins = loadPlugins();
  ASSERT_TRUE(pdm->acquire());
  // No driver is held yet, so there is nothing to release and this succeeds.
  EXPECT_TRUE(release(*plugins, "a"));
  EXPECT_TRUE(acquire(*plugins, "a"));
  // This release reaches the driver that acquire kept, and it fails. The driver is dropped all the
  // same, which is why the next release succeeds.
  EXPECT_FALSE(release(*plugins, "a"));
  EXPECT_TRUE(release(*plugins, "a"));

  // A device that ignores the quiesce write fails its acquire. No driver is kept, so the release
  // that follows has nothing to do.
  sw.device("b").deafRegisters = {Sim::DeviceRegs::quiesce};
  EXPECT_FALSE(acquire(*plugins, "b"));
  EXPECT_TRUE(release(*plugins, "b"));
}

class ModestFactory : public Tarnwell::SsoPlugin::DriverFactory {
  Nubo::Ptr<Tarnwell::SsoPlugin::NtdDriver> makeDriver(const NtdPtr&) override { return nullptr; }
};

TEST_F(Access, ADeviceWithoutADriverNeedsNothing) {
  // With Quiesce.so gone, the probe's factory is the only one left. It covers the generic device b
  // and returns no driver; a is a forwardingChip and has no factory at all. Both cases count as
  // success.
  std::filesystem::remove(pluginPath("SsoPlugin", "Quiesce.so"));
  Probe::ssoHook = [](auto& context) {
    context.factoryIs(NonTransparentDeviceType::generic, Nubo::make<ModestFactory>());
  };
  const auto plugins = loadPlugins();
  for (const char* device : {"a", "b"}) {
    EXPECT_TRUE(acquire(*plugins, device));
    EXPECT_TRUE(release(*plugins, device));
  }
}

TEST_F(Access, ADeviceThatCannotBeReachedFailsItsStep) {
  // A reachable device without a driver succeeds, so with no driver around, a failure here means
  // that the device could not be reached.
  std::filesystem::remove(pluginPath("SsoPlugin", "Quiesce.so"));
  const auto plugins = loadPlugins();
  rig.peerPciStatusDir->pciDeviceStatusDel("sw0.a");
  EXPECT_FALSE(acquire(*plugins, "a"));
  // A BAR of 0x100 bytes is smaller than the window can express.
  peerBar("b")->sizeIs(0x100);
  EXPECT_FALSE(acquire(*plugins, "b"));
  rig.peerPciStatusDir->pciDeviceStatus("sw0.c")->barDel(Hardware::BarIndex(2));
  EXPECT_FALSE(acquire(*plugins, "c"));
  // Release uses the device's own access path and not the window, so taking that path away is
  // enough to make it fail.
  sw.config->nonTransparentDevice("c")->hamIs(nullptr);
  EXPECT_FALSE(release(*plugins, "c"));
}

TEST_F(Access, APluginThatCannotBeLoadedIsSkipped) {
  namespace fs = std::filesystem;
  std::ofstream(pluginPath("SsoPlugin", "Broken.so")) << "not a shared object";
  std::ofstream(pluginPath("SsoPlugin", "notes.txt")) << "not a plug-in";
  fs::create_symlink(pluginPath("PlxPlugin", "StopDma.so"), pluginPath("SsoPlugin", "Other.so"));
  Probe::ssoHook = [](auto&) { throw std::runtime_error("not today"); };

  const auto plugins = loadPlugins();
  // The three are Broken.so, Other.so, which belongs to the other family, and the probe, whose
  // hook raises. notes.txt is not counted, because it is not tried as a plug-in.
  EXPECT_EQ(tracesWith(" is skipped: "), 3U);
  ASSERT_TRUE(pdm->acquire());
  EXPECT_TRUE(acquire(*plugins, "a"));
  EXPECT_TRUE(sw.device("a").quiesced);
}

TEST_F(Access, PluginsNeverComeFromTheWorkingDirectory) {
  namespace fs = std::filesystem;
  const auto workingDirectory = fs::current_path();
  // The process stands in the real plug-in directory while the root points elsewhere. A relative
  // path resolved against the working directory would therefore find plug-ins and fail the test.
  fs::current_path(Nubo::underRoot(Plugin::defaultDirectory));
  Nubo::rootIs(root() + "/elsewhere");
  for (const char* directory : {"", "."}) {
    EXPECT_THAT(Plugin::openFamily(directory, "SsoPlugin"), IsEmpty()) << directory;
  }
  Nubo::rootIs("/");
  EXPECT_THAT(Plugin::openFamily(".", "SsoPlugin"), IsEmpty());
  // The working directory belongs to the whole process, so later tests would inherit the change.
  fs::current_path(workingDirectory);
}

}  // namespace
}  // namespace Testing
