/*
 * Each entry point passes its context to the hook of its family, and does nothing while that is
 * empty.
 */
#include "ProbePlugin.h"

std::function<void(PlxPlugin::PluginContext&)> Probe::plxHook;
std::function<void(Tarnwell::SsoPlugin::PluginContext&)> Probe::ssoHook;

void PlxPluginMain() {
  if (Probe::plxHook) Probe::plxHook(*Brockle::DefaultPluginLoader().context);
}

void SsoPluginMain(Tarnwell::SsoPlugin::PluginContext& context) {
  if (Probe::ssoHook) Probe::ssoHook(context);
}
