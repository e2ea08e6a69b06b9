// Synchronous notifications. A node has one Publisher for each thing that can change in it; a
// reactor keeps the Subscription as a member, so that it ends with the reactor.
//
//   readyChanged_ = config->readyChanged().subscriberAdd(this, &Machine::handleReady);
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/runtime/Node.h"

namespace Nubo {

class PublisherBase;

struct Subscriber {
  const PublisherBase* publisher;  // Null once either end has let go.
  const Node* reactor;
  std::function<void(const void*)> handler;
};

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<Subscriber> subscriber)
      : subscriber_(std::move(subscriber)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription() { reset(); }

  void reset();

 private:
  std::shared_ptr<Subscriber> subscriber_;
};

class PublisherBase {
 public:
  /// `node` is the node that this publisher is a member of.
  explicit PublisherBase(const Node* node) : node_(node) {}
  PublisherBase(const PublisherBase&) = delete;
  PublisherBase& operator=(const PublisherBase&) = delete;
  ~PublisherBase();

  const Node* node() const { return node_; }

  /// Whether publishing would run any handler.
  bool isHeard() const;

 protected:
  Subscription add(const Node* reactor, std::function<void(const void*)> handler) const;
  void deliver(const void* argument) const;

 private:
  friend class Subscription;
  void subscriberRemove(Subscriber& subscriber) const;

  const Node* node_;
  mutable std::vector<std::shared_ptr<Subscriber>> subscribers_;
};

/// `Argument` is what a notification carries: an attribute's old value, or a collection's key.
template <class Argument>
class Publisher : public PublisherBase {
 public:
  using PublisherBase::PublisherBase;

  /// `handler` is a member function of `reactor` or a function object, and takes the argument or
  /// nothing. It runs only while the reactor's notifications are active.
  template <class Reactor, class Handler>
  Subscription subscriberAdd(Reactor* reactor, Handler handler) const {
    if constexpr (std::is_member_function_pointer_v<Handler>) {
      return add(reactor, adapt(std::bind_front(handler, reactor)));
    } else {
      return add(reactor, adapt(std::move(handler)));
    }
  }

  /// For a subscriber that is not a node.
  template <class Handler>
  Subscription subscriberAdd(Handler handler) const {
    return add(nullptr, adapt(std::move(handler)));
  }

  /// Runs the handlers in the order in which they were added. One that is removed meanwhile does
  /// not run; one that is added meanwhile hears only later notifications.
  void publish(const Argument& argument) const { deliver(&argument); }

 private:
  template <class Handler>
  static auto adapt(Handler handler) {
    return [handler = std::move(handler)]([[maybe_unused]] const void* argument) {
      if constexpr (std::is_invocable_v<const Handler&, const Argument&>) {
        handler(*static_cast<const Argument*>(argument));
      } else {
        handler();
      }
    };
  }
};

}  // namespace Nubo
