// The switchover plug-in of the simulated device: it holds the device still while its port moves,
// and then starts it again.
#include "platform/framework/SsoPlugin.h"
#include "sim/plugins/Registers.h"

namespace Sim {
namespace {

using namespace Tarnwell::SsoPlugin;

class Driver : public NtdDriver {
 public:
  explicit Driver(NtdPtr ntd) : NtdDriver(std::move(ntd)) {}

  bool acquire(const Nubo::Ptr<Fru::HamImpl>& registers) override {
    return writeAndVerify(*registers, DeviceRegs::quiesce, 1);
  }
  bool release(const Nubo::Ptr<Fru::HamImpl>& registers) override {
    return writeAndVerify(*registers, DeviceRegs::quiesce, 0) &&
           writeAndVerify(*registers, DeviceRegs::dmaControl, 1);
  }
};

class Factory : public DriverFactory {
  Nubo::Ptr<NtdDriver> makeDriver(const NtdPtr& ntd) override { return Nubo::make<Driver>(ntd); }
};

}  // namespace
}  // namespace Sim

void SsoPluginMain(Tarnwell::SsoPlugin::PluginContext& context) {
  using enum Inventory::NonTransparentDeviceType;
  const auto factory = Nubo::make<Sim::Factory>();
  for (const auto type : {generic, controller, fpga, forwardingChip}) {
    context.factoryIs(type, factory);
  }
}
