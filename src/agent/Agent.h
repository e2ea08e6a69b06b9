// The root of everything that the library does in an agent process. It mounts the paths of its
// role in one batch, binds what it finds there, and makes the reactors that follow the switch
// configuration. The framework owns it. Any entity may be absent, and its attribute null.
#pragma once

#include "platform/framework/CAgent.h"
#include "platform/runtime/Child.h"
#include "platform/state/Card.h"
#include "platform/state/Microsemi.h"
#include "platform/state/PcieSwitch.h"

namespace Tarnwell {

class DynamicConfigDirSm;
class PendingUnlaunchSm;
class SwitchDirSm;

class Agent : public AgentBase::CAgent {
 public:
  /// That of every timer task.
  static constexpr int taskPriority = 3;

  ~Agent() override;

  NUBO_ATTRIBUTE(Nubo::String, switchStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Oxel::Dir>, switchStatusDir);
  NUBO_ATTRIBUTE(Nubo::String, switchConfigPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir>, switchConfigDir);
  NUBO_ATTRIBUTE(Nubo::String, pciDeviceStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Hardware::PciDeviceStatusDir>, pciDeviceStatusDir);
  NUBO_HANDLED_ATTRIBUTE(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchDynamicConfigDir>,
                         dynamicConfigDir, handleDynamicConfigDir);

  /// When set, this is what is mounted, and the Microsemi configuration is an entry of it.
  NUBO_ATTRIBUTE(Nubo::String, msConfigParentPath);
  NUBO_ATTRIBUTE(Nubo::String, msConfigChildName);
  NUBO_ATTRIBUTE(Nubo::String, msConfigPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir>, msConfigDir);
  NUBO_ATTRIBUTE(Nubo::String, msStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Hardware::Microsemi::SwitchStatusDir>, msStatusDir);

  NUBO_ATTRIBUTE(Nubo::String, gpioConfigPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<const Oxel::Dir>, gpioConfigDir);
  NUBO_ATTRIBUTE(Nubo::String, gpioStatusPath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Oxel::Dir>, gpioStatusDir);
  NUBO_ATTRIBUTE(Nubo::String, powerFusePath);
  NUBO_ATTRIBUTE(Nubo::Ptr<Power::SoftwareFuse>, powerFuse);

  /// The other supervisor's; only a slice agent mounts it.
  NUBO_HANDLED_ATTRIBUTE(Nubo::Ptr<const Hardware::PciDeviceStatusDir>, peerPciDeviceStatusDir,
                         handlePeerPciDeviceStatusDir);

  /// Null until its construction has ended, and after cleanup.
  Nubo::Ptr<SwitchDirSm> switchDirSm() const;

  virtual bool isCellAgent() const { return false; }
  /// Whether this is a slice agent that would take the switches over in a stateful switchover.
  virtual bool isSsoStandbySlice() const { return false; }

  void doInit() override;
  void doMountsComplete(Ulvra::MountStatus status,
                        const Nubo::Ptr<Ulvra::EntityManager>& em) override;

  /// Runs when there is nothing, or nothing more, to manage.
  virtual void doCleanup() {}

 protected:
  explicit Agent(const Nubo::String& name) : CAgent(name) {}

  /// Sets the paths of the generic and the Microsemi configuration and status.
  virtual void doPathInit() = 0;
  virtual void doExtraMounts(const Nubo::Ptr<Ulvra::MountGroup>& /*group*/) {}
  virtual void doExtraMountsComplete(const Nubo::Ptr<Ulvra::EntityManager>& /*em*/) {}

  static Nubo::String pciDeviceStatusPathOf(int cellId);

  void switchDirSmDel() { switchDirSm_.reset(); }
  /// An unlaunch that is pending already keeps its time.
  void pendingUnlaunchSmIs(Nubo::Duration taskDelay,
                           const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler);

 private:
  void bindEntities(const Nubo::Ptr<Ulvra::EntityManager>& em);
  Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir> findMsConfigDir(
      const Ulvra::EntityManager& em) const;
  /// Keeps a reactor that has the same directories; it has been told of the peer's all along.
  void switchDirSmIs(const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir>& configDir,
                     const Nubo::Ptr<Oxel::Dir>& statusDir,
                     const Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir>& msDir,
                     const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerDir);
  void handleDynamicConfigDir();
  void handlePeerPciDeviceStatusDir();

  Nubo::Child<SwitchDirSm> switchDirSm_{this};
  Nubo::Child<DynamicConfigDirSm> dynamicConfigDirSm_{this};
  Nubo::Child<PendingUnlaunchSm> pendingUnlaunchSm_{this};
};

// What the framework's loader looks up.
Nubo::Ptr<AgentBase::CAgent> cellAgentFactory(const Nubo::String& name);
Nubo::Ptr<AgentBase::CAgent> sliceAgentFactory(const Nubo::String& name);

}  // namespace Tarnwell
