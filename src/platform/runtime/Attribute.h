// A value of a node whose changes are published. One line declares it with its accessors:
//
//   NUBO_ATTRIBUTE(bool, ready, false);   // ready(), readyIs(value), readyChanged()
//
// The macros leave the class in its public section.
#pragma once

#include "platform/runtime/Publisher.h"

namespace Nubo {

template <class T>
class Attribute {
 public:
  explicit Attribute(const Node* node, T initial = {})
      : value_(std::move(initial)), changed_(node) {}

  const T& get() const { return value_; }
  const Publisher<T>& changed() const { return changed_; }

  /// Does nothing for the value already held. Otherwise: store, run the node's own `handler`, and
  /// only then publish the old value. A handler may set the attribute again.
  template <class Handler>
  void set(T value, Handler handler) {
    if (value == value_) return;
    const Ptr<const Node> held(changed_.node());
    const T old = std::exchange(value_, std::move(value));
    handler();
    changed_.publish(old);
  }
  void set(T value) {
    set(std::move(value), [] {});
  }

 private:
  T value_;
  Publisher<T> changed_;
};

}  // namespace Nubo

// clang-format off

#define NUBO_ATTRIBUTE_ACCESSORS(Type, name, onChange)                                \
 public:                                                                              \
  const Type& name() const { return name##_.get(); }                                  \
  const ::Nubo::Publisher<Type>& name##Changed() const { return name##_.changed(); }  \
  void name##Is(Type newValue) { name##_.set(std::move(newValue), [&] { onChange; }); } \
  static_assert(true)

/// An attribute; the optional last argument is its initial value.
#define NUBO_ATTRIBUTE(Type, name, ...)                                               \
 private:                                                                             \
  ::Nubo::Attribute<Type> name##_{this __VA_OPT__(,) __VA_ARGS__};                    \
  NUBO_ATTRIBUTE_ACCESSORS(Type, name, )

/// An attribute whose change runs the member function `handler` before it is published.
#define NUBO_HANDLED_ATTRIBUTE(Type, name, handler, ...)                              \
 private:                                                                             \
  ::Nubo::Attribute<Type> name##_{this __VA_OPT__(,) __VA_ARGS__};                    \
  NUBO_ATTRIBUTE_ACCESSORS(Type, name, handler())

// clang-format on
