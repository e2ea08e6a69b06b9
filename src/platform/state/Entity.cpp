#include "platform/state/Entity.h"

#include "platform/state/Card.h"
#include "platform/state/Dir.h"
#include "platform/state/Microsemi.h"
#include "platform/state/PcieSwitch.h"
#include "platform/state/Stage.h"

namespace Oxel {
namespace {

template <class... Types>
Nubo::Ptr<Entity> makeOneOf(std::string_view typeName, const Nubo::String& name) {
  Nubo::Ptr<Entity> entity;
  ((typeName == Types::staticTypeName && (entity = Nubo::make<Types>(name))) || ...);
  return entity;
}

}  // namespace

Nubo::Ptr<Entity> makeEntity(std::string_view typeName, const Nubo::String& name) {
  using namespace Hardware;
  return makeOneOf<Dir, Agent::Status, Card::Status, Gpio::VarnPinConfig, Gpio::VarnPinStatus,
                   Microsemi::SwitchConfigDir, Microsemi::SwitchStatusDir, PciDeviceConfigDir,
                   PciDeviceStatusDir, PcieSwitch::PcieSsoStatus, PcieSwitch::PcieSwitchConfigDir,
                   PcieSwitch::PcieSwitchDynamicConfigDir, PcieSwitch::PcieSwitchStatus,
                   Power::SoftwareFuse, Stage::AgentConfig, Stage::AgentStatus, Stage::ProgressDir>(
      typeName, name);
}

}  // namespace Oxel
