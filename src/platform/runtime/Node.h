// Nubo::Node is the base of every entity and reactor: it carries the use count, and its place in
// the ownership tree (see Child.h), which decides whether its handlers may run.
#pragma once

#include <array>
#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <cstddef>
#include <utility>

#include "platform/runtime/Error.h"
#include "platform/runtime/Types.h"

namespace Nubo {

template <class T>
using Ptr = boost::intrusive_ptr<T>;

class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node();

  /// Whether this node's handlers run: it and all its owners are switched on. A node is on from
  /// the start of its construction until it is removed from its owner or destroyed.
  bool hasNotificationActive() const;
  void hasNotificationActiveIs(bool active) { active_ = active; }

  /// The number of nodes in the process.
  static std::size_t liveCount();

 protected:
  Node();

 private:
  friend class ChildBase;
  friend class HandlerScope;

  friend void intrusive_ptr_add_ref(const Node* node) { ++node->useCount_; }
  friend void intrusive_ptr_release(const Node* node) { node->release(); }
  void release() const;

  // Born with the one reference that make() adopts, so that a handler which runs during
  // construction can hold the node and let go of it again.
  mutable U32 useCount_ = 1;
  mutable bool active_ = true;
  const Node* owner_ = nullptr;
};

/// The one way to make a node on the heap.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
  return Ptr<T>(new T(std::forward<Args>(args)...), false);
}

/// `node` as a T, or null when it is absent or of another type.
template <class T, class From>
Ptr<T> as(const Ptr<From>& node) {
  return dynamic_cast<T*>(node.get());
}

/// Holds a reactor and all its owners while one of its handlers runs. The handler may then remove
/// any of them and still follow its back pointers until it returns.
class HandlerScope {
 public:
  /// A null reactor stands for a handler that belongs to no node, and always runs.
  explicit HandlerScope(const Node* reactor);
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
  ~HandlerScope();

  /// Whether the handler may run.
  explicit operator bool() const { return active_; }

 private:
  std::array<const Node*, 16> held_;
  std::size_t depth_ = 0;
  bool active_;
};

}  // namespace Nubo

/// Declares `Class::ClassIs(...)`, the static creator that takes the constructor's arguments.
#define NUBO_CREATOR(Class)                                  \
  template <class... Args>                                   \
  static ::Nubo::Ptr<Class> Class##Is(Args&&... args) {      \
    return ::Nubo::make<Class>(std::forward<Args>(args)...); \
  }                                                          \
  static_assert(true)
