// A directory of the state database: entities of any type, by name.
#pragma once

#include "platform/state/Fields.h"

namespace Oxel {

class Dir : public Entity {
 public:
  OXEL_ENTITY(Oxel::Dir);

  /// Null when there is no such entry, or it is not a T.
  template <class T = Entity>
  Nubo::Ptr<T> entityPtr(const Nubo::String& name) const {
    return Nubo::as<T>(entries_.find(name));
  }

  /// The entries at this moment, by name, so that a loop over them may delete.
  std::map<Nubo::String, Nubo::Ptr<Entity>> entries() const { return entries_.all(); }

  /// Carries the name of an entry that was added, removed or replaced.
  const Nubo::Publisher<Nubo::String>& entryChanged() const { return entries_.changed(); }

  /// Returns the entry of that name, whatever its type, and makes it when there is none.
  Nubo::Ptr<Entity> createEntity(std::string_view typeName, const Nubo::String& name);

  /// Null when an entry of another type has the name.
  template <class T>
  Nubo::Ptr<T> createEntity(const Nubo::String& name) {
    return Nubo::as<T>(createEntity(T::staticTypeName, name));
  }

  /// Puts `entity` under its own name, in place of any other.
  void entityIs(const Nubo::Ptr<Entity>& entity) { entries_.put(entity->name(), entity); }

  /// Returns the entry that was removed, if any.
  Nubo::Ptr<Entity> deleteEntity(const Nubo::String& name);

 private:
  Keyed<std::map<Nubo::String, Nubo::Ptr<Entity>>> entries_{this};
};

}  // namespace Oxel
