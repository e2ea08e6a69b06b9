#include "platform/state/EntityManager.h"

#include <algorithm>

namespace Ulvra {
namespace {

Nubo::String takeName(std::string_view& path) {
  Nubo::String name(path.substr(0, path.find('/')));
  path.remove_prefix(std::min(name.size() + 1, path.size()));
  return name;
}

}  // namespace

void MountGroup::doMountPath(const Nubo::String& path) {
  NUBO_ASSERT(status() == MountStatus::open);
  paths_.push_back(path);
}

void MountGroup::doClose(bool /*blocking*/, const Nubo::String& /*label*/,
                         Nubo::Duration /*timeout*/) {
  statusIs(MountStatus::inProgress);
  completion_.armIn(0);
}

Nubo::Ptr<MountGroup> EntityManager::getMountGroup(Mounter& mounter) const {
  auto group = Nubo::make<MountGroup>();
  mounter.mountGroupIs(group);
  return group;
}

Nubo::Ptr<Oxel::Entity> EntityManager::safeGetEntity(std::string_view path) const {
  if (path.empty()) return nullptr;
  Nubo::Ptr<Oxel::Entity> entity = root_;
  while (!path.empty()) {
    const auto directory = Nubo::as<Oxel::Dir>(entity);
    if (!directory) return nullptr;
    entity = directory->entityPtr(takeName(path));
  }
  return entity;
}

Nubo::Ptr<Oxel::Dir> EntityManager::createDir(std::string_view path) {
  auto directory = root_;
  while (directory && !path.empty()) directory = directory->createEntity<Oxel::Dir>(takeName(path));
  return directory;
}

std::pair<std::string_view, Nubo::String> EntityManager::splitPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, Nubo::String(path)};
  return {path.substr(0, slash), Nubo::String(path.substr(slash + 1))};
}

DirMounter::DirMounter(Nubo::String path, const Nubo::String& /*name*/,
                       const Nubo::String& /*typeName*/, const Nubo::String& /*mode*/,
                       Nubo::Ptr<EntityManager> entityManager, Nubo::Ptr<const Oxel::Clock> clock)
    : path_(std::move(path)), entityManager_(std::move(entityManager)), clock_(std::move(clock)) {}

}  // namespace Ulvra
