#include "agent/DynamicConfigSliceDirSm.h"

#include "agent/Agent.h"

namespace Tarnwell {

DynamicConfigSliceDirSm::DynamicConfigSliceDirSm(Nubo::Ptr<const Oxel::Dir> dynamicConfigSliceDir,
                                                 Agent* agent)
    : dynamicConfigSliceDir_(std::move(dynamicConfigSliceDir)), agent_(agent) {
  entryChanged_ =
      dynamicConfigSliceDir_->entryChanged().subscriberAdd(this, [this](const Nubo::String& name) {
        handleDynamicConfigDir(name);  // One that was removed is no longer among the entries.
        handleDynamicConfigDir();
      });
  handleDynamicConfigDir();
}

void DynamicConfigSliceDirSm::handleDynamicConfigDir() {
  for (const auto& entry : dynamicConfigSliceDir_->entries()) handleDynamicConfigDir(entry.first);
}

void DynamicConfigSliceDirSm::handleDynamicConfigDir(const Nubo::String& name) {
  if (!agent_->msConfigDir()) return;
  const auto& configured = agent_->msConfigDir()->dynamicConfigName();
  if (name != (configured.empty() ? agent_->sliceId() : configured)) return;
  agent_->dynamicConfigDirIs(
      dynamicConfigSliceDir_->entityPtr<Hardware::PcieSwitch::PcieSwitchDynamicConfigDir>(name));
}

}  // namespace Tarnwell
