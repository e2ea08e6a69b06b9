// The state database, which lives in this process: a tree of entities by path. Mounting a path
// therefore moves no data, but it completes later, from the event loop, as a remote one would.
#pragma once

#include "platform/loop/Clock.h"
#include "platform/runtime/Enum.h"
#include "platform/state/Dir.h"

namespace Ulvra {

NUBO_ENUM(MountStatus, U8, (open, 0), (inProgress, 1), (failed, 2), (complete, 4));

class MountGroup;

/// Whoever opens a mount group: it keeps the group and hears how it ends.
class Mounter {
 public:
  virtual void mountGroupIs(const Nubo::Ptr<MountGroup>& group) = 0;

 protected:
  ~Mounter() = default;
};

/// A batch of paths. A path without an entity does not fail the batch.
class MountGroup : public Nubo::Node {
 public:
  NUBO_ATTRIBUTE(MountStatus, status, MountStatus::open);

  const std::vector<Nubo::String>& paths() const { return paths_; }
  void doMountPath(const Nubo::String& path);

  /// Ends the batch. Nothing here can block or time out, so the arguments change nothing.
  void doClose(bool blocking, const Nubo::String& label, Nubo::Duration timeout);

 private:
  std::vector<Nubo::String> paths_;
  Oxel::Timer completion_{this, [this] { statusIs(MountStatus::complete); }};
};

class EntityManager : public Nubo::Node {
 public:
  /// Set while the stages of a switchover run.
  NUBO_ATTRIBUTE(bool, switchoverInProgress);

  const Nubo::Ptr<Oxel::Dir>& root() const { return root_; }

  Nubo::Ptr<MountGroup> getMountGroup(Mounter& mounter) const;

  /// Null when nothing is at `path`, or it is not a T.
  template <class T = Oxel::Entity>
  Nubo::Ptr<T> getEntity(std::string_view path) const {
    return Nubo::as<T>(safeGetEntity(path));
  }
  /// For a path that may not be mounted.
  Nubo::Ptr<Oxel::Entity> safeGetEntity(std::string_view path) const;

  /// The directory at `path`, made with those above it as needed; null when an entity of another
  /// type is in the way.
  Nubo::Ptr<Oxel::Dir> createDir(std::string_view path);

  /// The same for an entity of any type.
  template <class T>
  Nubo::Ptr<T> createEntity(std::string_view path) {
    const auto [directory, name] = splitPath(path);
    const auto parent = createDir(directory);
    return parent ? parent->createEntity<T>(name) : nullptr;
  }

  /// A path's directory and its last name.
  static std::pair<std::string_view, Nubo::String> splitPath(std::string_view path);

 private:
  Nubo::Ptr<Oxel::Dir> root_ = Nubo::make<Oxel::Dir>("");
};

/// Mounts one path on its own, and hands what is there to `handleComplete`.
class DirMounter : public Nubo::Node {
 public:
  const Nubo::String& path() const { return path_; }

  /// Completes later, and again when it is called again.
  void start() { completion_.timeMinIs(clock_->time()); }

 protected:
  /// The entity is handed over as it is found, whatever the name, type and mode asked for.
  DirMounter(Nubo::String path, const Nubo::String& name, const Nubo::String& typeName,
             const Nubo::String& mode, Nubo::Ptr<EntityManager> entityManager,
             Nubo::Ptr<const Oxel::Clock> clock);

  /// `entity` is null when there is none; it outlives the mounter.
  virtual void handleComplete(const Nubo::Ptr<Oxel::Entity>& entity) = 0;

 private:
  Nubo::String path_;
  Nubo::Ptr<EntityManager> entityManager_;
  Nubo::Ptr<const Oxel::Clock> clock_;
  Oxel::Timer completion_{this, [this] { handleComplete(entityManager_->getEntity(path_)); }};
};

}  // namespace Ulvra
