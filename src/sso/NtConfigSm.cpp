#include "sso/NtConfigSm.h"

#include <algorithm>
#include <bit>

#include "platform/framework/Cell.h"
#include "sso/Log.h"
#include "sso/Trace.h"

namespace Tarnwell::SSO {
namespace {

using Microsemi::PartId;
using Microsemi::NTB::NtInfo;
using Microsemi::NTB::PartCtrl;

constexpr Nubo::Duration syncStep = 0.001;
constexpr Nubo::Duration syncTimeout = 5.0;

constexpr unsigned frameBits = 12;
constexpr U64 minResourceSize = U64{1} << frameBits;
constexpr U64 maxResourceSize = U64{1} << 31;

// The rows of the requester-id table.
constexpr U16 hostBridgeRow = 0;
constexpr U16 ntEndpointRow = 1;
constexpr U16 rowsNeeded = 2;

/// The lowest other partition with an NT endpoint that `local` can reach and be reached from.
PartId findPeer(const NtInfo& info, NtInfo::PartMap epMap, PartId local) {
  const auto reachable = info.epInfo(local).dstMap();
  for (auto peer = reachable.firstBit(); peer.isValid(); peer = reachable.nextBit(peer)) {
    if (peer != local && epMap.bits(peer) && info.epInfo(peer).dstMap().bits(local)) return peer;
  }
  return {};
}

/// Follows this supervisor's devices up from `deviceName`. Null when the chain breaks or loops.
Nubo::Ptr<const Hardware::PciDeviceConfig> findTopDevice(const Hardware::PciDeviceConfigDir& dir,
                                                         const Nubo::String& deviceName) {
  auto device = dir.pciDeviceConfig(deviceName);
  // A chain that is longer than the directory has met a device twice.
  for (auto left = dir.pciDeviceConfig().size(); device && left != 0; --left) {
    const auto& above = device->upstreamBus();
    if (above.empty()) return device;
    const auto ours = std::ranges::find_if(
        above, [](const auto& entry) { return entry.second == Cell::cellId(); });
    device = ours == above.end() ? nullptr : dir.pciDeviceConfig(ours->first);
  }
  return nullptr;
}

Nubo::Ptr<const Hardware::PciDeviceStatus> findHostBridge(const Nubo::String& name,
                                                          const SwitchConfigPtr& hwSwConfig,
                                                          const DeviceConfigDirPtr& configDir,
                                                          const DeviceStatusDirPtr& statusDir) {
  const auto upstream = hwSwConfig->bridge(hwSwConfig->upstreamBridgeName());
  const auto config =
      upstream && configDir ? findTopDevice(*configDir, upstream->pciDeviceName()) : nullptr;
  if (!config) return refuse(name, "the upstreamBus chain does not lead to a host bridge.");

  auto status = statusDir ? statusDir->pciDeviceStatus(config->name()) : nullptr;
  if (!status) return refuse(name, "host bridge {} has no PCI device status.", config->name());

  const auto& address = status->address();
  if (!std::in_range<U8>(address.bus) || !U5::accepts(address.device) ||
      !U3::accepts(address.function)) {
    return refuse(name, "host bridge {} has the impossible address {}.", config->name(), address);
  }
  return status;
}

}  // namespace

Nubo::Ptr<NtConfigSm> NtConfigSm::fromMep(const Nubo::String& name,
                                          const Nubo::Ptr<Microsemi::MEP>& mep,
                                          const SwitchConfigPtr& hwSwConfig,
                                          const DeviceConfigDirPtr& pciDeviceConfigDir,
                                          const DeviceStatusDirPtr& pciDeviceStatusDir) {
  const auto ntbCfg = mep->ntbCfg();
  const auto info = ntbCfg->info();
  info->show();

  const U8 rawLocal = info->localPartIdRaw();
  const auto epMap = info->epMap();
  TRACE(0, "{} localPartId {}", name, rawLocal);
  const auto local = PartId::accepts(rawLocal) ? PartId(rawLocal) : PartId();
  if (!epMap.bits(local)) {
    return refuse(name, "local partId {} not in {}.epMap.", rawLocal, info->name());
  }

  const PartId peer = findPeer(*info, epMap, local);
  TRACE(0, "{} peerPartId {}", name, static_cast<U8>(peer.value()));
  if (!peer.isValid()) {
    return refuse(name, "local partId {} has no equivalent peer partition.", local);
  }

  const auto partCtrl = ntbCfg->partCtrl(local);
  partCtrl->show();
  if (!partCtrl->barSetup(ntBarNo).valid()) {
    return refuse(name, "{}.barSetup[{}] not valid.", partCtrl->name(), ntBarNo);
  }
  if (const auto rows = partCtrl->reqIdTableInfo().reqIdTableCount(); rows < rowsNeeded) {
    return refuse(name, "{}.reqIdTable[] has only {} rows.", partCtrl->name(), rows);
  }

  const auto host = findHostBridge(name, hwSwConfig, pciDeviceConfigDir, pciDeviceStatusDir);
  if (!host) return nullptr;
  const auto& address = host->address();
  const auto hostBrAddr = Pci::Id::bdf(address.bus, address.device, address.function);
  TRACE(0, "{} hostDevStatus::name '{}' hostBrAddr {}", name, host->name(), hostBrAddr);
  return NtConfigSmIs(partCtrl, peer, hostBrAddr);
}

NtConfigSm::NtConfigSm(const Nubo::Ptr<PartCtrl>& partCtrl, PartId peerPartId, Pci::Id hostBrAddr)
    : ConfigSmBase(partCtrl), peerPartId_(peerPartId), hostBrAddr_(hostBrAddr) {}

Nubo::Ptr<NtConfigSm> ntConfigSmFactory(const Nubo::Ptr<PartCtrl>& partCtrl, PartId peerPartId,
                                        Pci::Id hostBrAddr) {
  return NtConfigSm::NtConfigSmIs(partCtrl, peerPartId, hostBrAddr);
}

bool NtConfigSm::canExpress(U64 size) {
  return size == 0 ||
         (std::has_single_bit(size) && size >= minResourceSize && size <= maxResourceSize);
}

void NtConfigSm::resourceIs(const PlxPlugin::Resource& resource) {
  NUBO_ASSERT(canExpress(resource.size));
  if (resource.isEq(resource_)) return;
  resource_ = resource;
  reconfigure();
}

bool NtConfigSm::sync() {
  const Seconds deadline = Oxel::System::currentTime() + syncTimeout;
  while (true) {
    // After a wait that was given up, the operation that has just ended was for another resource.
    if (state() == State::Configured && target() == State::Configured && programmed_ != resource_) {
      reconfigure();
    }
    if (state() == target()) return true;
    if (state() == State::Failed || Oxel::System::currentTime() >= deadline) return false;
    Oxel::ActivityFacility::clock()->sleep(syncStep);
    handleState();
  }
}

Nubo::Ptr<Fru::HamImpl> NtConfigSm::ntbHamImpl(const Nubo::Ptr<Microsemi::MEP>& mep) const {
  return mep->pciHamImpl(fmt::format("nt({})", ntBarNo), ntBarNo, 0, ntBarSize);
}

bool NtConfigSm::update() {
  using BarSetup = PartCtrl::BarSetup;
  TRACE(7, "{} state {} resource::baseAddr {:#x}", name(), state(), resource_.base);

  const U64 size = resource_.size;
  auto setup = partCtrl()->barSetup(ntBarNo);
  setup.dirWinEnableIs(true);
  setup.dirWinXlatPosIs(BarSetup::XlatPos(size == 0 ? 0 : std::countr_zero(size)));
  setup.dirWinSize32Is(BarSetup::DirFrameCount(size >> frameBits));
  setup.dirWinDstPartIdIs(peerPartId_);
  setup.dirWinXlatBaseIs(PartCtrl::TranslatedBase(resource_.base >> frameBits));
  partCtrl()->barSetupIs(ntBarNo, setup);
  programmed_ = resource_;

  admitRequester(hostBridgeRow, hostBrAddr_);
  admitRequester(ntEndpointRow, info()->requesterId());
  return true;
}

void NtConfigSm::admitRequester(U16 row, Pci::Id requester) {
  const PartCtrl::ReqIdTableIdx index(row);
  auto entry = partCtrl()->reqIdTable(index);
  entry.reqIdIs(requester);
  entry.enableIs(true);
  partCtrl()->reqIdTableIs(index, entry);
}

}  // namespace Tarnwell::SSO
