// The agent for the switches of one slice of the system. Both supervisors run one. It works in
// directories that all slices share, follows its supervisor's role, takes part in the stages of a
// switchover, and ends its process when its last switch has gone.
#pragma once

#include "agent/Agent.h"
#include "agent/StageBarrier.h"
#include "platform/framework/StagesHelper.h"

namespace Brockle {
class PlxPcieSsoStatusSm;
}

namespace Tarnwell {

class DynamicConfigSliceDirSm;
class PeerPciDeviceStatusDirMounter;

class SliceAgent : public Agent {
 public:
  explicit SliceAgent(const Nubo::String& name) : Agent(name) {
    ssoStageBarrier_ = Nubo::make<StageBarrier>();
  }
  NUBO_CREATOR(SliceAgent);
  ~SliceAgent() override;

  NUBO_ATTRIBUTE(Nubo::String, dynamicConfigSlicePath);
  NUBO_ATTRIBUTE(Nubo::String, pciDeviceConfigPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Hardware::PciDeviceConfigDir>, pciDeviceConfigDir);
  NUBO_ATTRIBUTE(Nubo::String, peerPciDeviceStatusPath);
  NUBO_ATTRIBUTE(Nubo::String, ssoSliceStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Oxel::Dir>, ssoSliceStatusDir);

  NUBO_ATTRIBUTE(Nubo::String, ssoProgressPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Stage::ProgressDir>, ssoProgressDir);
  /// The stage input: the agent's own entry with the switchover toggle off, all of them with it on.
  NUBO_ATTRIBUTE(Nubo::String, ssoAgentConfigPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Stage::AgentConfig>, ssoAgentConfig);
  NUBO_ATTRIBUTE(Nubo::String, ssoAgentConfigDirPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Oxel::Dir>, ssoAgentConfigDir);
  NUBO_ATTRIBUTE(Nubo::String, ssoAgentStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Stage::AgentStatus>, ssoAgentStatus);
  NUBO_ATTRIBUTE(Nubo::String, ssoAgentStatusDirPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Oxel::Dir>, ssoAgentStatusDir);

  /// Has an entry for each slice whose agent is at work.
  NUBO_ATTRIBUTE(Nubo::String, anchorPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Oxel::Dir>, anchorDir);
  NUBO_ATTRIBUTE(Nubo::String, cardStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Hardware::Card::Status>, cardStatus);

  /// Set for good when cleanup begins.
  NUBO_ATTRIBUTE(bool, terminating, false);
  /// Present before the peer's PCI device status is.
  NUBO_ATTRIBUTE(Nubo::Ptr<AgentBase::StagesHelper>, ssoStagesHelper);
  Nubo::Ptr<StageBarrier> ssoStageBarrier() const { return ssoStageBarrier_.get(); }

  bool isSsoStandbySlice() const override;

  void doPreInit() override;
  void stagesHelperReady(const Nubo::Ptr<AgentBase::StagesHelper>& helper) override;
  void doStage(const Nubo::String& stageClass, const Nubo::String& stage) override;
  void doCleanup() override;

 private:
  friend class PeerPciDeviceStatusDirMounter;
  class RedundancyStatusSm;

  /// The shared directories from which the active supervisor's agent removes its slice's entries.
  static constexpr std::array cleanupDirs = {"hardware/pcieSwitch/status/system",
                                             "hardware/pcieSwitch/plx/ssoSliceStatus",
                                             "power/fuse/config", "hardware/varn/gpio/status"};

  bool isActive() const { return redundancyStatus()->mode() == Redundancy::RedundancyMode::active; }

  void doPathInit() override;
  void doExtraMounts(const Nubo::Ptr<Ulvra::MountGroup>& group) override;
  void doExtraMountsComplete(const Nubo::Ptr<Ulvra::EntityManager>& em) override;
  void dynamicConfigSliceDirSmIs(const Nubo::Ptr<const Oxel::Dir>& dir);
  void asyncSsoStagesHelperWrapperIs();
  void redundancyStatusSmIs();
  void finishStartUp();

  void handleRedundancy();
  void ssoSliceStatusSmIs(const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& ownDir,
                          const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerDir,
                          const Nubo::Ptr<Hardware::PcieSwitch::PcieSsoStatus>& status);

  void withdrawStageRequests();
  void removeSliceDirEntries(const Nubo::String& path);

  Nubo::Child<DynamicConfigSliceDirSm> dynamicConfigSliceDirSm_{this};
  Nubo::Child<PeerPciDeviceStatusDirMounter> peerPciDeviceStatusDirMounter_{this};
  Nubo::Child<Brockle::PlxPcieSsoStatusSm> ssoSliceStatusSm_{this};
  Nubo::Child<RedundancyStatusSm> redundancyStatusSm_{this};
  Nubo::Child<AgentBase::AsyncStagesHelperWrapper> asyncSsoStagesHelperWrapper_{this};
  Nubo::Child<StageBarrier> ssoStageBarrier_{this};
};

}  // namespace Tarnwell
