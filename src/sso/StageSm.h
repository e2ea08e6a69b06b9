// Ties one switch's switchover to the platform's stages: "PCIEAcquired" starts it, and is complete
// when the switchover of every switch has ended, well or badly. The switch machine owns it.
#pragma once

#include "agent/SwitchSm.h"
#include "sso/Entities.h"

namespace AgentBase {
class StagesHelper;
}
namespace Microsemi {
class MEP;
}
namespace Power {
struct SoftwareFuse;
}
namespace Tarnwell {
class StageBarrier;
}

namespace Tarnwell::SSO {

class SwitchoverSmBase;
class SwitchoverSm;

class StageSm : public SwitchSm::StageSm {
 public:
  NUBO_NESTED_ENUM(State, U8, (Ready, 0), (WaitForPcieAcquired, 1), (PcieAcquired, 2),
                   (Finished, 3), (Failed, 4));

  static constexpr auto pcieAcquiredStage = "PCIEAcquired";
  static constexpr auto pcieConfigurableStage = "PcieConfigurable";

  /// Enrols the agent, which must be the switchover standby, in the stage. For a switch that cannot
  /// take part, the reactor is Failed from the start and holds nothing up.
  static Nubo::Ptr<StageSm> fromMep(const Nubo::Ptr<Microsemi::MEP>& mep,
                                    const SwitchConfigPtr& hwSwConfig, SwitchSm* switchSm,
                                    const DeviceStatusDirPtr& peerPciDeviceStatusDir);

  StageSm(const Nubo::Ptr<SwitchoverSm>& switchoverSm,
          Nubo::Ptr<AgentBase::StagesHelper> stagesHelper, Nubo::Ptr<Power::SoftwareFuse> powerFuse,
          Nubo::Ptr<StageBarrier> barrier);
  ~StageSm() override;
  NUBO_CREATOR(StageSm);

  // Null, and empty, for a switch that cannot take part.
  Nubo::Ptr<SwitchoverSmBase> switchoverSm() const;
  SwitchConfigPtr hwSwConfig() const;
  Nubo::String name() const;

  NUBO_HANDLED_ATTRIBUTE(State, state, handleSwitchoverState, State::Ready);

  void doStage(const Nubo::String& stage) override;

 private:
  void handlePcieAcquiredStage();
  void handleSwitchoverState();
  void completePcieAcquired();

  Nubo::Child<SwitchoverSm> switchoverSm_{this};
  Nubo::Ptr<AgentBase::StagesHelper> stagesHelper_;
  Nubo::Ptr<Power::SoftwareFuse> powerFuse_;
  Nubo::Ptr<StageBarrier> barrier_;
  Nubo::Subscription switchoverStateChanged_;
};

}  // namespace Tarnwell::SSO
