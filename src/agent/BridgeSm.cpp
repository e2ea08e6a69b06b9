#include "agent/BridgeSm.h"

#include "agent/Agent.h"
#include "agent/SwitchSm.h"
#include "agent/Trace.h"

namespace Tarnwell {

BridgeSm::BridgeSm(Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> hwBrConfig,
                   Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus> hwBrStatus,
                   Nubo::Ptr<const Hardware::PciDeviceStatus> pciBrStatus, SwitchSm* switchSm)
    : hwBrConfig_(std::move(hwBrConfig)),
      hwBrStatus_(std::move(hwBrStatus)),
      pciBrStatus_(std::move(pciBrStatus)),
      switchSm_(switchSm),
      switchDriver_(switchSm->switchDriver()) {
  const auto handler = &BridgeSm::handleRequestToDisableDownstreamPort;
  requestChanged_ =
      hwBrStatus_->requestToDisableDownstreamPortChanged().subscriberAdd(this, handler);
  disableChanged_ = hwBrStatus_->disableDownstreamPortChanged().subscriberAdd(this, handler);
  bridgeDriver_ = makeBridgeDriver();
  handleRequestToDisableDownstreamPort();
}

Nubo::Ptr<BridgeDriver> BridgeSm::makeBridgeDriver() const {
  return switchDriver_->makeBridgeDriver(hwBrConfig_);
}

void BridgeSm::handleRequestToDisableDownstreamPort() {
  TRACE(7, "{} ({}) requestToDisableDownstreamPort {} disabledAtInit {}", name(),
        hwBrConfig_->slotName(), hwBrStatus_->requestToDisableDownstreamPort(),
        hwBrStatus_->disabledAtInit());
  driveLinkState();
}

void BridgeSm::driveLinkState() {
  using LinkControl = BridgeDriver::LinkControl;
  const bool configured = hasDynamicConfig();
  const bool disable = hwBrStatus_->disableDownstreamPort();
  const bool request = hwBrStatus_->requestToDisableDownstreamPort();

  // A supervisor's own ports are left as they are until somebody configures them.
  auto decision = LinkControl::linkControlUnknown;
  if (configured || !switchSm_->agent()->isCellAgent()) {
    decision = disable || request || inReset() ? LinkControl::linkControlDisable
                                               : LinkControl::linkControlEnable;
  }
  TRACE(7,
        "{} ({}) hwBrDynConfig {} hwBrStatus::disableDownstreamPort {} "
        "hwBrStatus::requestToDisableDownstreamPort {} inReset {} : linkControl {} ",
        name(), hwBrConfig_->slotName(), configured, disable, request, inReset(), decision);
  bridgeDriver_->linkControlIs(decision);

  // Acknowledges the request. If that changes the flag, the decision is made again at once.
  hwBrStatus_->disableDownstreamPortIs(hwBrStatus_->requestToDisableDownstreamPort());
}

bool BridgeSm::hasDynamicConfig() const {
  const auto& dir = switchSm_->agent()->dynamicConfigDir();
  const auto config = dir ? dir->pcieSwitchDynamicConfig(switchSm_->name()) : nullptr;
  return config && config->bridgeHas(name());
}

}  // namespace Tarnwell
