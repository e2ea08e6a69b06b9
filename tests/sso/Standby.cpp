#include "Standby.h"

#include <filesystem>

#include "platform/framework/Cell.h"
#include "platform/framework/VyxEmInfo.h"
#include "support/Plugins.h"

namespace Testing {

Standby::Standby() {
  rig.chassis.cyclesPower = false;  // So that the mark can still be seen.
  installSimPlugins();
  // By its name the probe comes after the simulated device's plug-ins.
  for (const char* family : {"PlxPlugin", "SsoPlugin"}) {
    std::filesystem::create_symlink(PROBE_PLUGIN, pluginPath(family, "probe.so"));
  }
  // Ahead of the agent, which as the active one takes the ports whatever their devices do.
  subscriptions_.push_back(rig.redundancy->modeChanged().subscriberAdd([this] {
    movedDuringDmaAsStandby_ = std::ranges::any_of(
        chip.devices(), [](const auto& entry) { return entry.second.movedDuringDma; });
  }));
}

Standby::~Standby() {
  Probe::plxHook = nullptr;
  Probe::ssoHook = nullptr;
}

RigSwitch& Standby::addSwitch() {
  auto& added = rig.addSwitch(4);
  added.addDevice("a", "dsp0", Inventory::NonTransparentDeviceType::forwardingChip);
  added.addDevice("b", "dsp1");
  added.addDevice("c", "dsp2")->barIndexIs(2);
  return added;
}

void Standby::launch() {
  peerRegistersAtLaunch_ = peerRegisters();
  rig.launch();
  subscriptions_.push_back(rig.framework.switchover()->helper()->stageCompleted().subscriberAdd(
      [this](const Nubo::String& stage) {
        if (stage == "PCIEAcquired") reports.push_back(Oxel::System::currentTime());
      }));

  const auto reactor = stage();
  if (const auto* machine = reactor ? reactor->switchoverSm().get() : nullptr) {
    subscriptions_.push_back(machine->stateChanged().subscriberAdd([this, machine] {
      if (states.back() != machine->state()) states.push_back(machine->state());
      // No state lasts with the bridges held, least of all the one in which the ports move.
      EXPECT_EQ(peerRegisters(), peerRegistersAtLaunch_) << "in " << machine->state();
    }));
  }
}

void Standby::peerFails() { VyxEm::localRedundancyModeIs(Cell::cellId(), "active"); }

bool Standby::runUntilState(SwitchoverState state) {
  return loop.runUntil([&] { return states.back() == state; }, 120.0);
}

void Standby::runToTheEnd() {
  EXPECT_TRUE(loop.runUntil([&] { return !rig.framework.switchover()->running(); }, 61.0));
  loop.runFor(20.0);
}

void Standby::switchOver() {
  launch();
  startStages();
  runToTheEnd();
}

void Standby::expectSoundEnd(bool finished) {
  EXPECT_EQ(states.back() == SwitchoverState::Finished, finished) << states.back();
  EXPECT_EQ(peerRegisters(), peerRegistersAtLaunch_);
  EXPECT_EQ(movedDuringDmaAsStandby_, false);
  EXPECT_EQ(isMarked(), !finished);
  EXPECT_EQ(std::ranges::count(rig.chassis.powerCycleRequests(), "Card0"), finished ? 0 : 1);
  // A second request at the same instant leaves the fuse unchanged, and shows only in the log.
  EXPECT_EQ(logsWith("SWITCHOVER_FAILURE"), finished ? 0U : 1U);
  EXPECT_EQ(reports.size(), 1U);
  if (!finished) return;

  for (const char* bridge : {"dsp0", "dsp1", "dsp2", "dsp3"}) {
    EXPECT_TRUE(sw.port(bridge).isBoundTo(local)) << bridge;
  }
  for (const auto& [name, device] : chip.devices()) {
    EXPECT_TRUE(device.dmaRunning && !device.quiesced) << name;
  }
}

std::vector<U32> Standby::peerRegisters() const {
  namespace Header = Sim::Gas::Header;
  std::vector<U32> values{chip.peek<U16>(peerHeader(0) + Header::command),
                          chip.peek<U32>(peerHeader(0) + Header::busNumbers),
                          chip.peek<U16>(chip.endpointHeader(peer) + Header::command)};
  for (U8 port = 1; port <= 4; ++port) {
    values.push_back(chip.peek<U16>(peerHeader(port) + Header::acsControl));
  }
  return values;
}

Nubo::Ptr<Hardware::PciBar> Standby::peerBar(const Nubo::String& device) const {
  return rig.peerPciStatusDir->pciDeviceStatus(sw.pciName(device))->bar().begin()->second;
}

}  // namespace Testing
