// A plug-in of both families that does whatever the test says. The test program links the same file
// that the agent loads, so both see these hooks.
#pragma once

#include <functional>

#include "platform/framework/PlxPlugin.h"
#include "platform/framework/SsoPlugin.h"

namespace Probe {

extern std::function<void(PlxPlugin::PluginContext&)> plxHook;
extern std::function<void(Tarnwell::SsoPlugin::PluginContext&)> ssoHook;

}  // namespace Probe
