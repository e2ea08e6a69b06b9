#include "platform/state/Dir.h"

namespace Oxel {

Nubo::Ptr<Entity> Dir::createEntity(std::string_view typeName, const Nubo::String& name) {
  auto entity = entityPtr(name);
  if (!entity) {
    entity = makeEntity(typeName, name);
    NUBO_ASSERT(entity);
    entityIs(entity);
  }
  return entity;
}

Nubo::Ptr<Entity> Dir::deleteEntity(const Nubo::String& name) {
  auto entity = entityPtr(name);
  entries_.remove(name);
  return entity;
}

}  // namespace Oxel
