#include "sso/PeerDomain.h"

#include "sso/Log.h"
#include "sso/PeerBridge.h"
#include "sso/Trace.h"

namespace Tarnwell::SSO {

PeerDomain::PeerDomain(Nubo::Ptr<Microsemi::MEP> mep, SwitchConfigPtr hwSwConfig,
                       Microsemi::PartId peerPartId, DeviceConfigDirPtr pciDeviceConfigDir)
    : mep_(std::move(mep)),
      hwSwConfig_(std::move(hwSwConfig)),
      pciDeviceConfigDir_(std::move(pciDeviceConfigDir)),
      partCfg_(mep_ ? mep_->partCfg(peerPartId) : nullptr) {}

Nubo::Ptr<PeerDomain> peerDomainFactory(const Nubo::Ptr<Microsemi::MEP>& mep,
                                        const SwitchConfigPtr& hwSwConfig,
                                        Microsemi::PartId peerPartId,
                                        const DeviceConfigDirPtr& pciDeviceConfigDir) {
  return PeerDomain::PeerDomainIs(mep, hwSwConfig, peerPartId, pciDeviceConfigDir);
}

Nubo::Ptr<Pci::Hdr::Type1> PeerDomain::brCsr(const Nubo::String& bridgeName) const {
  const auto bridge = hwSwConfig_->bridge(bridgeName);
  // Without the peer's partition there is no table to look in: instance 0 is somebody else's port.
  if (!partCfg_ || !bridge || !bridge->ham()) return nullptr;
  const U8 deviceNumber = bridge->ham()->address().device;
  if (!U5::accepts(deviceNumber)) return nullptr;
  // The upstream port, too, is looked up in the downstream table.
  return mep_->brCsr(partCfg_->dspPffInstId(deviceNumber));
}

Nubo::Ptr<PeerDomain::USP> PeerDomain::usp() const {
  const auto& bridgeName = hwSwConfig_->upstreamBridgeName();
  const auto hdr = brCsr(bridgeName);
  return hdr ? Nubo::make<USP>(hwSwConfig_->bridge(bridgeName)->pciDeviceName(), hdr) : nullptr;
}

Nubo::Ptr<PeerDomain::VEP> PeerDomain::vep() const {
  const auto hdr = partCfg_ ? mep_->vepCsr(partCfg_->vepPffInstId()) : nullptr;
  return hdr ? Nubo::make<VEP>("mep", hdr) : nullptr;
}

Nubo::Ptr<PeerDomain::DSP> PeerDomain::dsp(const Nubo::String& ntdName) const {
  const auto ntd = hwSwConfig_->nonTransparentDevice(ntdName);
  const auto deviceName = ntd ? ntd->pciDeviceName() : Nubo::String();
  const auto bridge = deviceName.empty() ? nullptr : bridgeAbove(deviceName);
  const auto hdr = bridge ? brCsr(bridge->name()) : nullptr;
  TRACE(hdr ? 9 : 0, "{} ntd::deviceName {} hwBrConfig {} pffCsr {}", name(), deviceName,
        bool(bridge), bool(hdr));
  return hdr ? Nubo::make<DSP>(bridge->pciDeviceName(), bridge->name(), ntdName, hdr) : nullptr;
}

Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig> PeerDomain::bridgeAbove(
    const Nubo::String& pciDeviceName) const {
  for (const auto& [bridgeName, bridge] : hwSwConfig_->bridge()) {
    const auto config = pciDeviceConfigDir_->pciDeviceConfig(bridge->pciDeviceName());
    if (config && config->childBusHas(pciDeviceName)) return bridge;
  }
  return nullptr;
}

Nubo::Ptr<PeerDomain::DeviceMap> PeerDomain::map() const {
  const auto upstream = usp();
  if (!upstream) return refuse(name(), "peer partition has no upstream port header.");
  const auto endpoint = vep();
  if (!endpoint) return refuse(name(), "peer partition has no endpoint header.");

  DeviceMap::Dsps downstream;
  for (const auto& [ntdName, ntd] : hwSwConfig_->nonTransparentDevice()) {
    const auto port = dsp(ntdName);
    if (!port) return refuse(name(), "ntd {} has no downstream bridge.", ntdName);
    downstream.emplace(ntdName, port);
  }
  return Nubo::make<DeviceMap>(upstream, endpoint, std::move(downstream));
}

PeerDomain::DeviceMap::DeviceMap(Nubo::Ptr<USP> usp, Nubo::Ptr<VEP> vep, Dsps dsp)
    : usp_(std::move(usp)), vep_(std::move(vep)), dsp_(std::move(dsp)) {}

PeerDomain::DeviceMap::~DeviceMap() = default;

Nubo::Ptr<PeerDomain::DSP> PeerDomain::DeviceMap::dsp(const Nubo::String& ntdName) const {
  const auto entry = dsp_.find(ntdName);
  return entry == dsp_.end() ? nullptr : entry->second;
}

template <class Step>
void PeerDomain::DeviceMap::forEachBridge(Step step) const {
  step(*usp_);
  step(*vep_);
  for (const auto& entry : dsp_) step(*entry.second);
}

bool PeerDomain::DeviceMap::acquire() {
  bool ok = true;
  forEachBridge([&](PeerBridge& bridge) { ok = bridge.acquire() && ok; });
  if (ok) aerCheck(true);
  return ok;
}

void PeerDomain::DeviceMap::release() {
  aerCheck(true);
  forEachBridge([](PeerBridge& bridge) { bridge.release(); });
}

void PeerDomain::DeviceMap::aerCheck(bool verbose) {
  forEachBridge([&](PeerBridge& bridge) { bridge.aerCheck(verbose); });
}

}  // namespace Tarnwell::SSO
