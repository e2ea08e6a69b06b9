// Picks the slice's dynamic configuration out of the directory that holds those of all slices, and
// hands it to the slice agent, which owns this reactor.
#pragma once

#include "platform/state/Dir.h"

namespace Tarnwell {

class Agent;

class DynamicConfigSliceDirSm : public Nubo::Node {
 public:
  DynamicConfigSliceDirSm(Nubo::Ptr<const Oxel::Dir> dynamicConfigSliceDir, Agent* agent);
  NUBO_CREATOR(DynamicConfigSliceDirSm);

  const Nubo::Ptr<const Oxel::Dir>& dynamicConfigSliceDir() const { return dynamicConfigSliceDir_; }

 private:
  void handleDynamicConfigDir();
  void handleDynamicConfigDir(const Nubo::String& name);

  Nubo::Ptr<const Oxel::Dir> dynamicConfigSliceDir_;
  Agent* agent_;
  Nubo::Subscription entryChanged_;
};

}  // namespace Tarnwell
