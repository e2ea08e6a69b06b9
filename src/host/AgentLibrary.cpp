#include "host/AgentLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <typeinfo>

namespace Host {

AgentBase::AgentFactory* findAgentFactory(AgentKind kind) {
  const auto prefix = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  void* library = ::dlopen((prefix / "lib/libtarnwell.so").c_str(), RTLD_NOW);
  if (library == nullptr) throw std::runtime_error(::dlerror());

  // The linker's name for Tarnwell::<kind>AgentFactory(const Nubo::String&).
  const auto function = fmt::format("{}AgentFactory", kind);
  const auto symbol =
      fmt::format("_ZN8Tarnwell{}{}ERK{}", function.size(), function, typeid(Nubo::String).name());
  void* factory = ::dlsym(library, symbol.c_str());
  if (factory == nullptr) throw std::runtime_error(::dlerror());
  return reinterpret_cast<AgentBase::AgentFactory*>(factory);
}

}  // namespace Host
