// Mounts the other supervisor's PCI device status, read-only, for the slice agent that owns it.
#pragma once

#include "platform/state/EntityManager.h"

namespace Tarnwell {

class SliceAgent;

class PeerPciDeviceStatusDirMounter : public Ulvra::DirMounter {
 public:
  PeerPciDeviceStatusDirMounter(Nubo::String path, const Nubo::String& name,
                                Nubo::Ptr<Ulvra::EntityManager> entityManager,
                                Nubo::Ptr<const Oxel::Clock> clock, SliceAgent* sliceAgent);

 private:
  void handleComplete(const Nubo::Ptr<Oxel::Entity>& entity) override;

  SliceAgent* sliceAgent_;
};

}  // namespace Tarnwell
