// The fields of an entity, one line each. For a field `x`:
//
//   OXEL_ATTRIBUTE    x()  xIs(value)
//   OXEL_CHILD        x()  xIs(entity or null)
//   OXEL_SET          x()  xHas(key)  xAdd(key)  xDel(key)
//   OXEL_MAP          x()  xHas(key)  x(key)  xIs(key, value)  xDel(key)
//   OXEL_COLLECTION   x()  xHas(key)  x(key)  xIs(key)  xIs(entity)  xDel(key)
//
// Each has xChanged(), which carries the old value of the first two and the key of the others. The
// last three iterate in key order, and an absent key gives the default value or null. xIs(key)
// returns the entry, making it when there is none; xIs(entity) puts one under its own name.
#pragma once

#include <map>
#include <set>

#include "platform/runtime/Attribute.h"
#include "platform/runtime/Value.h"
#include "platform/state/Entity.h"

namespace Oxel {

template <class T>
Literal literalOf(const T& value) {
  using enum Literal::Kind;
  const bool isNumber = std::is_arithmetic_v<T> || (Nubo::ScalarValue<T> && !Nubo::HasStrep<T>);
  return {std::same_as<T, bool> ? Flag : isNumber ? Number : Text, fmt::format("{}", value)};
}

template <class T>
class ValueOf final : public ValueField, public Nubo::Attribute<T> {
 public:
  ValueOf(Entity* entity, const char* name, T initial = {})
      : ValueField(entity, name), Nubo::Attribute<T>(entity, std::move(initial)) {}

  Literal literal() const override { return literalOf(this->get()); }
  void assign(std::string_view text) override { this->set(Nubo::parse<T>(text)); }
};

template <class T>
class ChildOf final : public ChildField, public Nubo::Attribute<Nubo::Ptr<T>> {
 public:
  ChildOf(Entity* entity, const char* name)
      : ChildField(entity, name), Nubo::Attribute<Nubo::Ptr<T>>(entity), parent_(entity) {}

  Nubo::Ptr<Entity> entry() const override { return this->get(); }
  Nubo::Ptr<Entity> makeEntry() const override { return Nubo::make<T>(parent_->name()); }
  void assign(const Nubo::Ptr<Entity>& entry) override { this->set(Nubo::as<T>(entry)); }

 private:
  const Entity* parent_;
};

/// A keyed container whose changes are published. Keys are taken by value, because a caller's
/// reference may lead into the entry that goes.
template <class Container>
class Keyed {
 public:
  using Key = typename Container::key_type;

  explicit Keyed(const Entity* entity) : changed_(entity) {}

  const Container& all() const { return entries_; }
  const Nubo::Publisher<Key>& changed() const { return changed_; }

  auto find(const Key& key) const {
    const auto entry = entries_.find(key);
    return entry == entries_.end() ? typename Container::mapped_type{} : entry->second;
  }

  void add(Key key) {
    if (entries_.insert(key).second) changed_.publish(key);
  }

  template <class Value>
  void put(Key key, Value value) {
    const auto [entry, added] = entries_.try_emplace(key, value);
    if (!added && entry->second == value) return;
    std::swap(entry->second, value);  // The old value lasts until everybody has heard.
    changed_.publish(key);
  }

  void remove(Key key) {
    if (const auto removed = entries_.extract(key)) changed_.publish(key);
  }

 private:
  Container entries_;
  Nubo::Publisher<Key> changed_;
};

template <class Key>
class SetOf final : public SetField, public Keyed<std::set<Key>> {
 public:
  SetOf(Entity* entity, const char* name) : SetField(entity, name), Keyed<std::set<Key>>(entity) {}

  std::vector<Literal> literals() const override {
    std::vector<Literal> literals;
    for (const auto& key : this->all()) literals.push_back(literalOf(key));
    return literals;
  }
  void assign(const std::vector<Nubo::String>& texts) override {
    std::set<Key> wanted;
    for (const auto& text : texts) wanted.insert(Nubo::parse<Key>(text));
    for (const auto& key : std::set<Key>(this->all())) {
      if (!wanted.contains(key)) this->remove(key);
    }
    for (const auto& key : wanted) this->add(key);
  }
};

template <class Key, class T>
class MapOf final : public MapField, public Keyed<std::map<Key, T>> {
 public:
  MapOf(Entity* entity, const char* name)
      : MapField(entity, name), Keyed<std::map<Key, T>>(entity) {}

  std::vector<std::pair<Nubo::String, Literal>> literals() const override {
    std::vector<std::pair<Nubo::String, Literal>> literals;
    for (const auto& [key, value] : this->all()) {
      literals.emplace_back(literalOf(key).text, literalOf(value));
    }
    return literals;
  }
  void assign(std::string_view key, std::string_view text) override {
    this->put(Nubo::parse<Key>(key), Nubo::parse<T>(text));
  }
  void erase(std::string_view key) override { this->remove(Nubo::parse<Key>(key)); }
};

template <class Key, class T>
class CollectionOf final : public CollectionField, public Keyed<std::map<Key, Nubo::Ptr<T>>> {
 public:
  CollectionOf(Entity* entity, const char* name)
      : CollectionField(entity, name), Keyed<std::map<Key, Nubo::Ptr<T>>>(entity) {}

  void insert(const Nubo::Ptr<T>& entry) { this->put(Nubo::parse<Key>(entry->name()), entry); }

  Nubo::Ptr<T> findOrMake(const Key& key) {
    auto entry = this->find(key);
    if (!entry) insert(entry = Nubo::make<T>(literalOf(key).text));
    return entry;
  }

  std::vector<Nubo::Ptr<Entity>> entries() const override {
    std::vector<Nubo::Ptr<Entity>> entries;
    for (const auto& entry : this->all()) entries.emplace_back(entry.second);
    return entries;
  }
  Nubo::Ptr<Entity> entry(std::string_view key) const override {
    return this->find(Nubo::parse<Key>(key));
  }
  Nubo::Ptr<Entity> makeEntry(std::string_view key) const override {
    return Nubo::make<T>(literalOf(Nubo::parse<Key>(key)).text);
  }
  void assign(const Nubo::Ptr<Entity>& entry) override { insert(Nubo::as<T>(entry)); }
  void erase(std::string_view key) override { this->remove(Nubo::parse<Key>(key)); }
};

}  // namespace Oxel

// clang-format off

#define OXEL_ATTRIBUTE(Type, name, ...)                                                  \
 private:                                                                                \
  ::Oxel::ValueOf<Type> name##_{this, #name __VA_OPT__(,) __VA_ARGS__};                  \
  NUBO_ATTRIBUTE_ACCESSORS(Type, name, )

#define OXEL_CHILD(Type, name)                                                           \
 private:                                                                                \
  ::Oxel::ChildOf<Type> name##_{this, #name};                                            \
  NUBO_ATTRIBUTE_ACCESSORS(::Nubo::Ptr<Type>, name, )

#define OXEL_KEYED(Key, name, ...)                                                       \
 private:                                                                                \
  __VA_ARGS__ name##_{this, #name};                                                      \
 public:                                                                                 \
  const auto& name() const { return name##_.all(); }                                     \
  const ::Nubo::Publisher<Key>& name##Changed() const { return name##_.changed(); }      \
  bool name##Has(const Key& key) const { return name##_.all().contains(key); }           \
  void name##Del(const Key& key) { name##_.remove(key); }

#define OXEL_SET(Key, name)                                                              \
  OXEL_KEYED(Key, name, ::Oxel::SetOf<Key>)                                              \
  void name##Add(const Key& key) { name##_.add(key); }                                   \
  static_assert(true)

#define OXEL_MAP(Key, Type, name)                                                        \
  OXEL_KEYED(Key, name, ::Oxel::MapOf<Key, Type>)                                        \
  Type name(const Key& key) const { return name##_.find(key); }                          \
  void name##Is(const Key& key, const Type& entry) { name##_.put(key, entry); }          \
  static_assert(true)

#define OXEL_COLLECTION(Key, Type, name)                                                 \
  OXEL_KEYED(Key, name, ::Oxel::CollectionOf<Key, Type>)                                 \
  ::Nubo::Ptr<const Type> name(const Key& key) const { return name##_.find(key); }       \
  ::Nubo::Ptr<Type> name(const Key& key) { return name##_.find(key); }                   \
  ::Nubo::Ptr<Type> name##Is(const Key& key) { return name##_.findOrMake(key); }         \
  void name##Is(const ::Nubo::Ptr<Type>& entry) { name##_.insert(entry); }               \
  static_assert(true)

// clang-format on
