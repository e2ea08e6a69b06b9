#include "agent/CellAgent.h"

namespace Tarnwell {

Nubo::Ptr<AgentBase::CAgent> cellAgentFactory(const Nubo::String& name) {
  return CellAgent::CellAgentIs(name);
}

void CellAgent::doPathInit() {
  switchConfigPathIs(fmt::format("hardware/pcieSwitch/config/cell/{}", cellId()));
  dynamicConfigPathIs(fmt::format("hardware/pcieSwitch/dynamicConfig/cell/{}", cellId()));
  switchStatusPathIs(fmt::format("hardware/pcieSwitch/status/cell/{}", cellId()));
  msConfigPathIs(fmt::format("hardware/pcieSwitch/microsemi/config/cell/{}", cellId()));
  msStatusPathIs(fmt::format("hardware/pcieSwitch/microsemi/status/cell/{}", cellId()));
}

void CellAgent::doExtraMounts(const Nubo::Ptr<Ulvra::MountGroup>& group) {
  group->doMountPath(dynamicConfigPath());
}

void CellAgent::doExtraMountsComplete(const Nubo::Ptr<Ulvra::EntityManager>& em) {
  dynamicConfigDirIs(
      em->getEntity<Hardware::PcieSwitch::PcieSwitchDynamicConfigDir>(dynamicConfigPath()));
}

}  // namespace Tarnwell
