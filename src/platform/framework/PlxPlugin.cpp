#include "platform/framework/PlxPlugin.h"

Brockle::PluginLoader& Brockle::DefaultPluginLoader() {
  static PluginLoader loader;
  return loader;
}
