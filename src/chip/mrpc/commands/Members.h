// The members of requests and outputs, each declared in one line with its operations. The value
// itself is the private `name_`, and the macros leave the class in its public section.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/runtime/Text.h"

namespace Microsemi::MRPC {

template <class Key, class Value>
std::optional<Value> lookUp(const std::map<Key, Value>& map, const Key& key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

/// An element of an array or a sequence; raises the range error when there is none.
auto& elementOf(auto& elements, U32 index) {
  if (index >= elements.size()) {
    throw Nubo::RangeException(
        fmt::format("cannot access index {} of an array with size {}", index, elements.size()));
  }
  return elements[index];
}

template <class T>
T popLast(std::vector<T>& sequence) {
  if (sequence.empty()) throw Nubo::RangeException("cannot pop from an empty sequence");
  T last = sequence.back();
  sequence.pop_back();
  return last;
}

}  // namespace Microsemi::MRPC

// clang-format off

/// A value that only its class sets. The optional last argument is its initial value.
#define MRPC_FIELD(Type, name, ...)                                                            \
 private:                                                                                      \
  Type name##_{__VA_ARGS__};                                                                   \
 public:                                                                                       \
  const Type& name() const { return name##_; }                                                 \
  static_assert(true)

/// A value that anyone may set.
#define MRPC_MUTABLE_FIELD(Type, name, ...)                                                    \
  MRPC_FIELD(Type, name, __VA_ARGS__);                                                         \
  void name##Is(Type newValue) { name##_ = std::move(newValue); }                              \
  static_assert(true)

#define MRPC_KEYED_ACCESSORS(Key, Value, name)                                                 \
 private:                                                                                      \
  std::map<Key, Value> name##_;                                                                \
 public:                                                                                       \
  const std::map<Key, Value>& name() const { return name##_; }                                 \
  Value name(Key key) const { return name##Get(key).value_or(Value{}); }                       \
  std::optional<Value> name##Get(Key key) const { return lookUp(name##_, key); }               \
  bool name##Has(Key key) const { return name##_.contains(key); }                              \
  Value name##Del(Key key) { const Value old = name(key); name##_.erase(key); return old; }    \
  void name##DelAll() { name##_.clear(); }                                                     \
  static_assert(true)

/// Values in the order of their keys. An absent one reads as the default value.
#define MRPC_MAP(Key, Value, name)                                                             \
  MRPC_KEYED_ACCESSORS(Key, Value, name);                                                      \
  void name##Is(Key key, const Value& value) { name##_.insert_or_assign(key, value); }         \
  static_assert(true)

/// The same for records that carry their key, which `keyOf` takes from them.
#define MRPC_RECORDS(Key, Record, name, keyOf)                                                 \
  MRPC_KEYED_ACCESSORS(Key, Record, name);                                                     \
  void name##Is(const Record& record) {                                                        \
    name##_.insert_or_assign(std::invoke(keyOf, record), record);                              \
  }                                                                                            \
  static_assert(true)

#define MRPC_INDEXED_ACCESSORS(Element, name)                                                  \
 public:                                                                                       \
  const auto& name() const { return name##_; }                                                 \
  Element name(U32 index) const { return elementOf(name##_, index); }                          \
  void name##Is(U32 index, Element element) { elementOf(name##_, index) = element; }           \
  static_assert(true)

/// A fixed number of elements. Deleting one makes it zero.
#define MRPC_ARRAY(Element, size, name)                                                        \
 private:                                                                                      \
  std::array<Element, size> name##_{};                                                         \
  MRPC_INDEXED_ACCESSORS(Element, name);                                                       \
  void name##Del(U32 index) { name##Is(index, {}); }                                           \
  void name##DelAll() { name##_ = {}; }                                                        \
  static_assert(true)

/// Elements that come and go at the end.
#define MRPC_SEQUENCE(Element, name)                                                           \
 private:                                                                                      \
  std::vector<Element> name##_;                                                                \
  MRPC_INDEXED_ACCESSORS(Element, name);                                                       \
  void name##Push(Element element) { name##_.push_back(element); }                             \
  Element name##Pop() { return popLast(name##_); }                                             \
  void name##PopAll() { name##_.clear(); }                                                     \
  static_assert(true)

// clang-format on
