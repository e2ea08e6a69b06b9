// The slice agent's start-up, its following of the supervisor's role, and its stages.
#include "agent/SliceAgent.h"

#include <cstdlib>

#include "agent/DynamicConfigSliceDirSm.h"
#include "agent/PeerPciDeviceStatusDirMounter.h"
#include "agent/SwitchDirSm.h"
#include "agent/Trace.h"
#include "platform/framework/Cell.h"
#include "platform/framework/PlxPcieSsoStatusSm.h"
#include "platform/framework/Toggle.h"
#include "platform/loop/ActivityManager.h"

namespace Tarnwell {
namespace {

using Redundancy::RedundancyMode;
using Redundancy::RedundancyProtocol;

constexpr auto switchoverStageClass = "switchover";

bool toggleZellSsoFoundationEnabled() {
  static const bool enabled = getToggleState("ZellSsoFoundation", "ZellCore.json", true);
  return enabled;
}

bool inSimulationVm() { return std::getenv("SIMULATION_VMID") != nullptr; }

}  // namespace

/// Runs the agent's handleRedundancy at once, and on every change of the protocol or the mode.
class SliceAgent::RedundancyStatusSm : public Nubo::Node {
 public:
  RedundancyStatusSm(SliceAgent* agent, const Redundancy::RedundancyStatus& redundancyStatus) {
    const auto handler = [agent] { agent->handleRedundancy(); };
    protocolChanged_ = redundancyStatus.protocolChanged().subscriberAdd(this, handler);
    modeChanged_ = redundancyStatus.modeChanged().subscriberAdd(this, handler);
    handler();
  }

 private:
  Nubo::Subscription protocolChanged_;
  Nubo::Subscription modeChanged_;
};

Nubo::Ptr<AgentBase::CAgent> sliceAgentFactory(const Nubo::String& name) {
  return SliceAgent::SliceAgentIs(name);
}

// The switches know their agent as a slice agent, so they go while it still is one.
SliceAgent::~SliceAgent() { switchDirSmDel(); }

bool SliceAgent::isSsoStandbySlice() const {
  return redundancyStatus()->protocol() == RedundancyProtocol::sso && !isActive();
}

void SliceAgent::doPreInit() {
  TRACE(7, "sliceId {}", sliceId());
  agentUlvraNameIs(name() + "-" + sliceId());
  if (inSimulationVm()) return;
  if (isActive()) {
    TRACE(9, "Setting CAgent::autoSetReadyIs to false");
    autoSetReadyIs(false);
  } else if (redundancyStatus()->mode() == RedundancyMode::standby) {
    TRACE(9, "Disabling Agent::waitForActiveReady");
    waitForActiveReadyIs(false);
  }
}

void SliceAgent::doPathInit() {
  const auto inCell = [this](const Nubo::String& path) { return Cell::path(path, cellId()); };
  switchConfigPathIs("hardware/pcieSwitch/config/system");
  dynamicConfigSlicePathIs("hardware/pcieSwitch/dynamicConfig/slice");
  switchStatusPathIs("hardware/pcieSwitch/status/system");
  msConfigParentPathIs("hardware/pcieSwitch/microsemi/config/slice");
  msConfigChildNameIs(sliceId());
  msConfigPathIs(msConfigParentPath() + "/" + msConfigChildName());
  msStatusPathIs("hardware/pcieSwitch/microsemi/status/slice/" + sliceId());
  pciDeviceConfigPathIs("hardware/pciDeviceMap/config");
  peerPciDeviceStatusPathIs(pciDeviceStatusPathOf(3 - Cell::cellId()));
  ssoSliceStatusPathIs("hardware/pcieSwitch/plx/ssoSliceStatus");
  ssoProgressPathIs(inCell("stage/switchover/progress"));
  if (toggleZellSsoFoundationEnabled()) {
    ssoAgentConfigDirPathIs(inCell("stageInput/switchover"));
  } else {
    ssoAgentConfigPathIs(inCell("stageInput/switchover/" + agentUlvraName()));
  }
  ssoAgentStatusDirPathIs(inCell("stageAgentStatus/switchover"));
  ssoAgentStatusPathIs(ssoAgentStatusDirPath() + "/" + agentUlvraName());
  anchorPathIs(inCell("hardware/pcieSwitch/config/anchor/microsemi"));
  cardStatusPathIs("hardware/card/status");
}

void SliceAgent::doExtraMounts(const Nubo::Ptr<Ulvra::MountGroup>& group) {
  for (const auto& path :
       {dynamicConfigSlicePath(), ssoSliceStatusPath(), pciDeviceConfigPath(), ssoProgressPath(),
        toggleZellSsoFoundationEnabled() ? ssoAgentConfigDirPath() : ssoAgentConfigPath(),
        ssoAgentStatusDirPath(), ssoAgentStatusPath(), anchorPath(), cardStatusPath()}) {
    group->doMountPath(path);
  }
  if (inSimulationVm() || !isActive()) return;

  for (const char* path : cleanupDirs) {
    TRACE(7, "Mounting cleanup dir: {}", path);
    group->doMountPath(path);
  }
  const auto statusPath = Cell::path("agent/status/", 0) + agentUlvraName();
  if (const auto status = entityManager()->getEntity<::Agent::Status>(statusPath)) {
    status->readyIs(true);
  }
}

void SliceAgent::doExtraMountsComplete(const Nubo::Ptr<Ulvra::EntityManager>& em) {
  dynamicConfigSliceDirSmIs(em->getEntity<Oxel::Dir>(dynamicConfigSlicePath()));
  ssoSliceStatusDirIs(em->getEntity<Oxel::Dir>(ssoSliceStatusPath()));
  pciDeviceConfigDirIs(em->getEntity<Hardware::PciDeviceConfigDir>(pciDeviceConfigPath()));
  ssoProgressDirIs(em->getEntity<Stage::ProgressDir>(ssoProgressPath()));
  ssoAgentStatusDirIs(em->getEntity<Oxel::Dir>(ssoAgentStatusDirPath()));
  ssoAgentStatusIs(em->getEntity<Stage::AgentStatus>(ssoAgentStatusPath()));
  anchorDirIs(em->getEntity<Oxel::Dir>(anchorPath()));
  cardStatusIs(em->getEntity<Hardware::Card::Status>(cardStatusPath()));

  if (toggleZellSsoFoundationEnabled()) {
    ssoAgentConfigDirIs(em->getEntity<Oxel::Dir>(ssoAgentConfigDirPath()));
    asyncSsoStagesHelperWrapperIs();
    return;
  }
  ssoAgentConfigIs(em->getEntity<Stage::AgentConfig>(ssoAgentConfigPath()));
  ssoStagesHelperIs(Nubo::make<AgentBase::StagesHelper>(switchoverStageClass, nullptr,
                                                        ssoProgressDir(), ssoAgentConfig(), this));
  ssoStagesHelper()->agentStatusIs(ssoAgentStatus());
  finishStartUp();
}

void SliceAgent::dynamicConfigSliceDirSmIs(const Nubo::Ptr<const Oxel::Dir>& dir) {
  if (!dir) return dynamicConfigSliceDirSm_.reset();
  if (dynamicConfigSliceDirSm_ && dynamicConfigSliceDirSm_->dynamicConfigSliceDir() == dir) return;
  dynamicConfigSliceDirSm_ = DynamicConfigSliceDirSm::DynamicConfigSliceDirSmIs(dir, this);
}

void SliceAgent::asyncSsoStagesHelperWrapperIs() {
  auto& wrapper = asyncSsoStagesHelperWrapper_;
  if (wrapper && wrapper->progressDir() == ssoProgressDir() &&
      wrapper->agentConfigDir() == ssoAgentConfigDir() &&
      wrapper->agentStatus() == ssoAgentStatus()) {
    return;
  }
  // The last argument is the name of the status entity, which serves even when that is absent.
  wrapper = AgentBase::AsyncStagesHelperWrapper::AsyncStagesHelperWrapperIs(
      switchoverStageClass, nullptr, ssoProgressDir(), ssoAgentConfigDir(), ssoAgentStatus(), this,
      agentUlvraName());
}

void SliceAgent::stagesHelperReady(const Nubo::Ptr<AgentBase::StagesHelper>& helper) {
  NUBO_ASSERT(toggleZellSsoFoundationEnabled());
  ssoStagesHelperIs(helper);
  if (!terminating()) finishStartUp();
}

void SliceAgent::redundancyStatusSmIs() {
  if (redundancyStatusSm_) return;
  redundancyStatusSm_ = Nubo::make<RedundancyStatusSm>(this, *redundancyStatus());
}

void SliceAgent::finishStartUp() {
  redundancyStatusSmIs();
  if (!msConfigDir()) return;
  TRACE(7, "creating anchor entity for slice: {}", sliceId());
  if (anchorDir()) anchorDir()->createEntity<Oxel::Dir>(sliceId());
}

void SliceAgent::handleRedundancy() {
  const auto protocol = redundancyStatus()->protocol();
  const auto mode = redundancyStatus()->mode();
  TRACE(0, "protocol {} mode {}", protocol, mode);

  auto& mounter = peerPciDeviceStatusDirMounter_;
  if (protocol != RedundancyProtocol::sso) {
    ssoSliceStatusSm_.reset();
    mounter.reset();
    peerPciDeviceStatusDirIs(nullptr);
  } else if (mode == RedundancyMode::standby || mode == RedundancyMode::active) {
    peerPciDeviceStatusDirIs(nullptr);
    if (!mounter) {
      mounter = Nubo::make<PeerPciDeviceStatusDirMounter>(
          peerPciDeviceStatusPath(), "", entityManager(), Oxel::activityManager().clock(), this);
    }
    mounter->start();
  } else {
    // Between the two roles the peer may be gone, and a switchover needs what was known of it.
    mounter.reset();
  }
}

void SliceAgent::ssoSliceStatusSmIs(const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& ownDir,
                                    const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerDir,
                                    const Nubo::Ptr<Hardware::PcieSwitch::PcieSsoStatus>& status) {
  auto& sm = ssoSliceStatusSm_;
  if (sm && sm->ownDir() == ownDir && sm->peerDir() == peerDir && sm->status() == status) return;
  sm = Brockle::PlxPcieSsoStatusSm::PlxPcieSsoStatusSmIs(ownDir, peerDir, status);
}

void SliceAgent::doStage(const Nubo::String& stageClass, const Nubo::String& stage) {
  const auto dirSm = switchDirSm();
  TRACE(7, "stageClass {} stage {} switchDirSm {}", stageClass, stage, bool(dirSm));
  // The peer is unmounted for a moment after each change of the mode, and a stage comes only once.
  if (!peerPciDeviceStatusDir()) TRACE(0, "stage {} without the peer's PCI device status", stage);
  if (!dirSm) return;
  for (const auto& switchSm : dirSm->switchSm().snapshot()) {
    if (const auto stageSm = switchSm->stageSm(stageClass)) stageSm->doStage(stage);
  }
}

}  // namespace Tarnwell
