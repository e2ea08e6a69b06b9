#include "platform/framework/SsoPlugin.h"

#include "platform/framework/Plugin.h"
#include "platform/trace/Trace.h"

namespace Tarnwell::SsoPlugin {
namespace {

const Oxel::TraceHandle traceHandle{"Plugin"};

}  // namespace

Nubo::Ptr<DriverFactory> PluginContext::factory(Inventory::NonTransparentDeviceType type) const {
  const auto entry = factory_.find(type);
  return entry == factory_.end() ? nullptr : entry->second;
}

void PluginContext::factoryIs(Inventory::NonTransparentDeviceType type,
                              Nubo::Ptr<DriverFactory> factory) {
  factory_[type] = std::move(factory);
}

void PluginLoader::loadPlugins(const Nubo::Ptr<PluginContext>& context,
                               const Nubo::String& directory) {
  for (const auto& entryPoint : Plugin::openFamily(directory, "SsoPlugin")) {
    try {
      reinterpret_cast<decltype(&SsoPluginMain)>(entryPoint.address)(*context);
    } catch (const std::exception& error) {
      TRACE(0, "plug-in {} is skipped: {}", entryPoint.file, error.what());
    }
  }
}

}  // namespace Tarnwell::SsoPlugin
