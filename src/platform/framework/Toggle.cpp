#include "platform/framework/Toggle.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/runtime/Root.h"
#include "platform/trace/Trace.h"

namespace {

const Oxel::TraceHandle traceHandle{"Toggle"};

}  // namespace

bool getToggleState(const Nubo::String& toggleName, const Nubo::String& toggleFile,
                    bool defaultState) {
  const auto path = Nubo::underRoot("/etc/toggles/" + toggleFile);
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
  if (!file) return defaultState;
  try {
    return nlohmann::json::parse(file.get()).value(toggleName, defaultState);
  } catch (const nlohmann::json::exception& error) {
    TRACE(0, "{}: {}", path, error.what());
    return defaultState;
  }
}
