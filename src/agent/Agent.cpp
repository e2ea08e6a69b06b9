#include "agent/Agent.h"

#include "agent/DynamicConfig.h"
#include "agent/PendingUnlaunchSm.h"
#include "agent/SwitchDirSm.h"
#include "agent/Trace.h"

namespace Tarnwell {

Agent::~Agent() {
  // The switches go first. Otherwise the end of the dynamic configuration would have their bridges
  // decide again, for an agent that is half gone.
  switchDirSm_.reset();
  dynamicConfigDirSm_.reset();
}

Nubo::Ptr<SwitchDirSm> Agent::switchDirSm() const { return switchDirSm_.get(); }

Nubo::String Agent::pciDeviceStatusPathOf(int cellId) {
  return fmt::format("cell/{}/hardware/pciDeviceStatusDir", cellId);
}

void Agent::doInit() {
  doPathInit();
  NUBO_ASSERT(!switchConfigPath().empty());
  NUBO_ASSERT(!switchStatusPath().empty());
  NUBO_ASSERT(!msConfigPath().empty());
  NUBO_ASSERT(!msStatusPath().empty());
  pciDeviceStatusPathIs(pciDeviceStatusPathOf(cellId()));
  gpioConfigPathIs("hardware/varn/gpio/config");
  gpioStatusPathIs("hardware/varn/gpio/status");
  powerFusePathIs("power/fuse/config/" + agentUlvraName());

  const auto group = entityManager()->getMountGroup(*this);
  for (const auto& path :
       {switchConfigPath(), switchStatusPath(), pciDeviceStatusPath(), gpioConfigPath(),
        gpioStatusPath(), powerFusePath(),
        msConfigParentPath().empty() ? msConfigPath() : msConfigParentPath(), msStatusPath()}) {
    group->doMountPath(path);
  }
  doExtraMounts(group);
  group->doClose(false, "", 0);
}

void Agent::doMountsComplete(Ulvra::MountStatus status, const Nubo::Ptr<Ulvra::EntityManager>& em) {
  TRACE(0, "status {} redundancyStatus {}/{} isCellAgent {} isSsoStandbySlice {}", status,
        redundancyStatus()->protocol(), redundancyStatus()->mode(), isCellAgent(),
        isSsoStandbySlice());
  if (status == Ulvra::MountStatus::complete) bindEntities(em);
  if (!msConfigDir()) {
    TRACE(0, "Failed to mount {}, waiting to unlaunch.", msConfigPath());
    doCleanup();
    return;
  }

  // A standby that cannot take over statefully has no business with the slice's switches.
  const bool standby = redundancyStatus()->mode() == Redundancy::RedundancyMode::standby;
  if (!isCellAgent() && standby && !isSsoStandbySlice()) return;
  switchDirSmIs(switchConfigDir(), switchStatusDir(), msConfigDir(), peerPciDeviceStatusDir());
}

void Agent::bindEntities(const Nubo::Ptr<Ulvra::EntityManager>& em) {
  switchConfigDirIs(em->getEntity<Hardware::PcieSwitch::PcieSwitchConfigDir>(switchConfigPath()));
  switchStatusDirIs(em->getEntity<Oxel::Dir>(switchStatusPath()));
  pciDeviceStatusDirIs(em->getEntity<Hardware::PciDeviceStatusDir>(pciDeviceStatusPath()));
  gpioConfigDirIs(em->getEntity<Oxel::Dir>(gpioConfigPath()));
  gpioStatusDirIs(em->getEntity<Oxel::Dir>(gpioStatusPath()));
  powerFuseIs(em->getEntity<Power::SoftwareFuse>(powerFusePath()));
  msConfigDirIs(findMsConfigDir(*em));
  if (!msConfigDir()) return;
  msStatusDirIs(em->getEntity<Hardware::Microsemi::SwitchStatusDir>(msStatusPath()));
  doExtraMountsComplete(em);
}

Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir> Agent::findMsConfigDir(
    const Ulvra::EntityManager& em) const {
  using Hardware::Microsemi::SwitchConfigDir;
  if (msConfigParentPath().empty()) return em.getEntity<SwitchConfigDir>(msConfigPath());
  NUBO_ASSERT(!msConfigChildName().empty());
  const auto parent = em.getEntity<Oxel::Dir>(msConfigParentPath());
  return parent ? parent->entityPtr<SwitchConfigDir>(msConfigChildName()) : nullptr;
}

void Agent::switchDirSmIs(
    const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfigDir>& configDir,
    const Nubo::Ptr<Oxel::Dir>& statusDir,
    const Nubo::Ptr<const Hardware::Microsemi::SwitchConfigDir>& msDir,
    const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerDir) {
  if (switchDirSm_ && switchDirSm_->hwSwConfigDir() == configDir &&
      switchDirSm_->hwSwStatusDir() == statusDir && switchDirSm_->msConfigDir() == msDir) {
    return;
  }
  switchDirSm_ = SwitchDirSm::SwitchDirSmIs(this, configDir, statusDir, msDir, peerDir);
}

void Agent::handlePeerPciDeviceStatusDir() {
  if (switchDirSm_) switchDirSm_->peerPciDeviceStatusDirIs(peerPciDeviceStatusDir());
}

void Agent::handleDynamicConfigDir() {
  if (!dynamicConfigDir() || !switchStatusDir()) return dynamicConfigDirSm_.reset();
  dynamicConfigDirSm_ =
      DynamicConfigDirSm::DynamicConfigDirSmIs(dynamicConfigDir(), switchStatusDir(), this);
}

void Agent::pendingUnlaunchSmIs(Nubo::Duration taskDelay,
                                const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler) {
  if (!pendingUnlaunchSm_) pendingUnlaunchSm_ = Nubo::make<PendingUnlaunchSm>(taskDelay, scheduler);
}

}  // namespace Tarnwell
