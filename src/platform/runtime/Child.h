// The edges of the ownership tree. A reactor holds each child reactor in a Child or in Children;
// the child refers back with a plain pointer. A child that is removed, or whose owner goes, is
// switched off together with everything below it, even while somebody else still holds it.
#pragma once

#include <map>
#include <vector>

#include "platform/runtime/Node.h"

namespace Nubo {

class ChildBase {
 public:
  ChildBase(const ChildBase&) = delete;
  ChildBase& operator=(const ChildBase&) = delete;

  explicit operator bool() const { return node_ != nullptr; }

 protected:
  explicit ChildBase(const Node* owner) : owner_(owner) {}
  ~ChildBase() { exchange(nullptr); }

  Node* node() const { return node_.get(); }

  Ptr<Node> exchange(Ptr<Node> node) {
    if (node == node_) return node;
    if (node) {
      node->owner_ = owner_;
      node->active_ = true;
    }
    node_.swap(node);
    if (node) {
      node->owner_ = nullptr;
      node->active_ = false;
    }
    return node;
  }

 private:
  const Node* owner_;
  Ptr<Node> node_;
};

/// One owned reactor, or none.
template <class T>
class Child : public ChildBase {
 public:
  explicit Child(const Node* owner) : ChildBase(owner) {}

  /// Takes the new child in before it lets the old one go.
  Child& operator=(const Ptr<T>& child) {
    exchange(child);
    return *this;
  }
  void reset() { exchange(nullptr); }

  Ptr<T> get() const { return static_cast<T*>(node()); }

  /// Holds the child for the length of the call, which may be the one that removes it.
  Ptr<T> operator->() const { return get(); }
};

/// Owned reactors by key, in the order of their keys.
template <class Key, class T>
class Children {
 public:
  explicit Children(const Node* owner) : owner_(owner) {}
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  ~Children() { clear(); }

  bool empty() const { return children_.empty(); }
  std::size_t size() const { return children_.size(); }

  Ptr<T> find(const Key& key) const {
    const auto entry = children_.find(key);
    return entry == children_.end() ? nullptr : entry->second.get();
  }

  /// The children at this moment, so that a loop over them may add and remove.
  std::vector<Ptr<T>> snapshot() const {
    std::vector<Ptr<T>> children;
    children.reserve(size());
    for (const auto& entry : children_) children.push_back(entry.second.get());
    return children;
  }

  /// Adds `child`, in place of any other under `key`.
  void insert(const Key& key, const Ptr<T>& child) {
    NUBO_ASSERT(child);
    children_.try_emplace(key, owner_).first->second = child;
  }

  /// Returns the child that was removed, if any.
  Ptr<T> remove(const Key& key) {
    const auto entry = children_.extract(key);
    return entry ? entry.mapped().get() : nullptr;
  }

  void clear() {
    while (!empty()) children_.extract(children_.begin());
  }

 private:
  const Node* owner_;
  std::map<Key, Child<T>> children_;
};

}  // namespace Nubo
