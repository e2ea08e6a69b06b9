#include "platform/runtime/Node.h"

namespace Nubo {
namespace {

std::size_t liveNodes = 0;

}  // namespace

Node::Node() { ++liveNodes; }

Node::~Node() { --liveNodes; }

std::size_t Node::liveCount() { return liveNodes; }

bool Node::hasNotificationActive() const {
  for (const Node* node = this; node != nullptr; node = node->owner_) {
    if (!node->active_) return false;
  }
  return true;
}

void Node::release() const {
  if (--useCount_ != 0) return;
  active_ = false;
  useCount_ = 1;  // A destructor may publish, which holds the node once more.
  delete this;
}

HandlerScope::HandlerScope(const Node* reactor)
    : active_(reactor == nullptr || reactor->hasNotificationActive()) {
  if (!active_) return;
  for (const Node* node = reactor; node != nullptr; node = node->owner_) {
    NUBO_ASSERT(depth_ < held_.size());
    intrusive_ptr_add_ref(node);
    held_[depth_++] = node;
  }
}

HandlerScope::~HandlerScope() {
  // Children first: their destructors may still look at their owners.
  for (std::size_t i = 0; i < depth_; ++i) intrusive_ptr_release(held_[i]);
}

}  // namespace Nubo
