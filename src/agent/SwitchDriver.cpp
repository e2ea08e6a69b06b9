#include "agent/SwitchDriver.h"

#include "agent/SliceAgent.h"
#include "agent/SwitchSm.h"
#include "agent/Trace.h"

namespace Tarnwell {
SwitchDriver::SwitchDriver(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> hwSwConfig,
                           Nubo::Ptr<const Hardware::PciDeviceStatus> pciBrStatus,
                           SwitchSm* switchSm,
                           Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir)
    : hwSwConfig_(std::move(hwSwConfig)),
      pciBrStatus_(std::move(pciBrStatus)),
      switchSm_(switchSm),
      peerPciDeviceStatusDir_(std::move(peerPciDeviceStatusDir)) {}

void SwitchDriver::peerPciDeviceStatusDirIs(
    const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& dir) {
  if (dir == peerPciDeviceStatusDir_) return;
  peerPciDeviceStatusDir_ = dir;
  handlePeerPciDeviceStatusDir();
}

bool SwitchDriver::switchoverPending() const {
  const U32 value = scratchPadReg(switchoverPendingReg);
  const bool pending = value == switchoverPendingMark;
  TRACE(7, "pending {} scratch {:#x}", pending, value);
  return pending;
}

void SwitchDriver::switchoverPendingIs(bool pending) {
  const U32 value = pending ? switchoverPendingMark : 0;
  scratchPadRegIs(switchoverPendingReg, value);
  TRACE(7, "pending {} scratch {:#x}", pending, value);
}

bool SwitchDriver::powerCyclePending() const {
  const auto* sliceAgent = dynamic_cast<const SliceAgent*>(switchSm_->agent());
  NUBO_ASSERT(sliceAgent);
  const auto& slot = hwSwConfig_->slotName();

  const auto& fuse = sliceAgent->powerFuse();
  const Seconds requestTime = fuse ? fuse->powerCycleRequested(slot) : Oxel::never;
  const auto& cards = sliceAgent->cardStatus();
  const auto card = cards ? cards->cardStatus(slot) : nullptr;
  const Seconds changeTime = card ? card->lastCardStateChangeTime() : Oxel::never;

  const bool pending = requestTime != Oxel::never && requestTime > changeTime;
  TRACE(7,
        "{} powerFuse {} powerCycleRequestTime {} cardStatus {} lastCardStateChangeTime {} "
        "powerCyclePending {}",
        name(), bool(fuse), requestTime, bool(card), changeTime, pending);
  return pending;
}

}  // namespace Tarnwell
