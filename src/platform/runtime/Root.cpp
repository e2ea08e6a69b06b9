#include "platform/runtime/Root.h"

namespace Nubo {
namespace {

String prefix;  // The root without its trailing slashes.

}  // namespace

void rootIs(std::string_view directory) {
  while (directory.ends_with('/')) directory.remove_suffix(1);
  prefix = directory;
}

String underRoot(std::string_view path) { return prefix + String(path); }

}  // namespace Nubo
