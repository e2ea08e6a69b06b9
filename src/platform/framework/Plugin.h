// Plug-ins are shared objects in a fixed directory under the root, one directory for each family.
// A plug-in of the family F exports the C function FMain. See docs/plugins.md.
#pragma once

#include <vector>

#include "platform/runtime/Types.h"

namespace Plugin {

inline constexpr auto defaultDirectory = "/usr/lib/tarnwell/plugins";

struct EntryPoint {
  Nubo::String file;
  void* address;
};

/// Opens every "*.so" in `directory`/`family`, in the order of their names. An empty `directory`
/// stands for the default one. A file that cannot be loaded is traced and skipped. The code stays
/// mapped until the process ends, so no object that a plug-in makes can outlive it.
std::vector<EntryPoint> openFamily(const Nubo::String& directory, const Nubo::String& family);

namespace Impl {

struct LoaderImpl {
  /// Runs each plug-in of a family whose entry point takes no arguments. The last three strings
  /// are reserved.
  static void loadPlugins(const Nubo::String& directory, const Nubo::String& family,
                          const Nubo::String&, const Nubo::String&, const Nubo::String&);
};

}  // namespace Impl
}  // namespace Plugin
