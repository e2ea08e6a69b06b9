#include "platform/framework/PlxPcieSsoStatusSm.h"

namespace Brockle {

PlxPcieSsoStatusSm::PlxPcieSsoStatusSm(DeviceDir ownDir, DeviceDir peerDir,
                                       Nubo::Ptr<Hardware::PcieSwitch::PcieSsoStatus> status)
    : ownDir_(std::move(ownDir)), peerDir_(std::move(peerDir)), status_(std::move(status)) {
  if (ownDir_ && peerDir_) {
    const auto handler = &PlxPcieSsoStatusSm::handleDevice;
    ownChanged_ = ownDir_->pciDeviceStatusChanged().subscriberAdd(this, handler);
    peerChanged_ = peerDir_->pciDeviceStatusChanged().subscriberAdd(this, handler);
    for (const auto& [name, device] : ownDir_->pciDeviceStatus()) {
      if (peerDir_->pciDeviceStatusHas(name)) seenByBoth_.insert(name);
    }
  }
  status_->peerEnumeratedIs(!seenByBoth_.empty());
}

void PlxPcieSsoStatusSm::handleDevice(const Nubo::String& name) {
  if (ownDir_->pciDeviceStatusHas(name) && peerDir_->pciDeviceStatusHas(name)) {
    seenByBoth_.insert(name);
  } else {
    seenByBoth_.erase(name);
  }
  status_->peerEnumeratedIs(!seenByBoth_.empty());
}

}  // namespace Brockle
