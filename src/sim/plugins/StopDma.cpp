// The PLX plug-in of the simulated device: it stops the DMA of every device of the switch.
#include "platform/framework/PlxPlugin.h"
#include "sim/plugins/Registers.h"

namespace {

bool stopDma(const PlxPlugin::Device& device, PlxPlugin::NtbWindow& window) {
  const auto bar = device.resource().find(device.barIndex());
  return bar != device.resource().end() && window.map(bar->second) &&
         Sim::writeAndVerify(*window.hamImpl(), Sim::DeviceRegs::dmaControl, 0);
}

}  // namespace

void PlxPluginMain() {
  using enum PlxPlugin::Result;
  auto& context = *Brockle::DefaultPluginLoader().context;
  for (const auto& device : context.device()) {
    context.resultIs(stopDma(*device, *context.ntbWindow()) ? success : failure);
  }
}
