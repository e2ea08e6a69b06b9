#include "agent/PeerPciDeviceStatusDirMounter.h"

#include "agent/SliceAgent.h"
#include "agent/Trace.h"

namespace Tarnwell {

PeerPciDeviceStatusDirMounter::PeerPciDeviceStatusDirMounter(
    Nubo::String path, const Nubo::String& name, Nubo::Ptr<Ulvra::EntityManager> entityManager,
    Nubo::Ptr<const Oxel::Clock> clock, SliceAgent* sliceAgent)
    : DirMounter(std::move(path), name, "Hardware::PciDeviceStatusDir", "r",
                 std::move(entityManager), std::move(clock)),
      sliceAgent_(sliceAgent) {}

void PeerPciDeviceStatusDirMounter::handleComplete(const Nubo::Ptr<Oxel::Entity>& entity) {
  TRACE(8, "Mount complete: {} {}", path(), bool(entity));
  if (sliceAgent_->terminating()) {
    TRACE(8, "Agent has already started cleaning up, ignoring the mount");
    return;
  }
  const auto peerDir = Nubo::as<Hardware::PciDeviceStatusDir>(entity);
  sliceAgent_->peerPciDeviceStatusDirIs(peerDir);

  const auto& dir = sliceAgent_->ssoSliceStatusDir();
  if (!sliceAgent_->isActive() || !dir) return;
  const auto status =
      dir->createEntity<Hardware::PcieSwitch::PcieSsoStatus>(sliceAgent_->sliceId());
  if (status) sliceAgent_->ssoSliceStatusSmIs(sliceAgent_->pciDeviceStatusDir(), peerDir, status);
}

}  // namespace Tarnwell
