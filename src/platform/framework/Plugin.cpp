#include "platform/framework/Plugin.h"

#include <dlfcn.h>

#include <filesystem>
#include <set>

#include "platform/runtime/Root.h"
#include "platform/trace/Trace.h"

namespace Plugin {
namespace {

const Oxel::TraceHandle traceHandle{"Plugin"};

std::set<Nubo::String> sharedObjectsIn(const Nubo::String& directory) {
  namespace fs = std::filesystem;
  std::set<Nubo::String> files;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; entry != end; entry.increment(error)) {
    if (entry->path().extension() == ".so") files.insert(entry->path());
  }
  if (error) TRACE(0, "no plug-ins from {}: {}", directory, error.message());
  return files;
}

void* lookUp(const Nubo::String& file, const Nubo::String& symbol) {
  // A missing symbol must show now, and not half-way through a switchover.
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  void* address = library != nullptr ? ::dlsym(library, symbol.c_str()) : nullptr;
  if (address == nullptr) {
    const char* reason = ::dlerror();
    TRACE(0, "plug-in {} is skipped: {}", file, reason != nullptr ? reason : "no entry point");
  }
  if (library != nullptr) ::dlclose(library);
  return address;
}

}  // namespace

std::vector<EntryPoint> openFamily(const Nubo::String& directory, const Nubo::String& family) {
  // Starting from "/" keeps a relative name away from the working directory.
  const auto path =
      std::filesystem::path("/") / (directory.empty() ? defaultDirectory : directory) / family;
  std::vector<EntryPoint> entryPoints;
  for (const auto& file : sharedObjectsIn(Nubo::underRoot(path.native()))) {
    if (void* address = lookUp(file, family + "Main")) entryPoints.push_back({file, address});
  }
  return entryPoints;
}

void Impl::LoaderImpl::loadPlugins(const Nubo::String& directory, const Nubo::String& family,
                                   const Nubo::String& /*reserved*/,
                                   const Nubo::String& /*reserved*/,
                                   const Nubo::String& /*reserved*/) {
  for (const auto& entryPoint : openFamily(directory, family)) {
    TRACE(7, "running {}", entryPoint.file);
    reinterpret_cast<void (*)()>(entryPoint.address)();
  }
}

}  // namespace Plugin
