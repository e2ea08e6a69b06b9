#include "platform/framework/Cell.h"

#include <fmt/format.h>

namespace Cell {
namespace {

U16 ownId = 1;

}  // namespace

U16 cellId() { return ownId; }

void cellIdIs(U16 id) { ownId = id; }

Nubo::String path(const Nubo::String& relative, U16 id) {
  return fmt::format("cell/{}/{}", id == 0 ? ownId : id, relative);
}

}  // namespace Cell
