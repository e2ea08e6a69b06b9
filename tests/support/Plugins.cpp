/*
 * Links the two simulated plug-ins into family directories under whichever root is current, so a
 * test must set its root first.
 */
#include "support/Plugins.h"

#include <filesystem>

#include "platform/framework/Plugin.h"
#include "platform/runtime/Root.h"

namespace Testing {

Nubo::String pluginPath(const Nubo::String& family, const Nubo::String& name) {
  const auto directory = std::filesystem::path(Nubo::underRoot(Plugin::defaultDirectory)) / family;
  std::filesystem::create_directories(directory);
  return directory / name;
}

void installSimPlugins() {
  // Throws if the link exists, so one call per root.
  std::filesystem::create_symlink(STOP_DMA_PLUGIN, pluginPath("PlxPlugin", "StopDma.so"));
  std::filesystem::create_symlink(QUIESCE_PLUGIN, pluginPath("SsoPlugin", "Quiesce.so"));
}

}  // namespace Testing
