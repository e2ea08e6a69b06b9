// Entities as JSON. A document describes a change: what it does not name stays as it is, and null
// removes. Members are applied in the order in which they are written, and a new entity is filled
// in before it is put in its place.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

#include "platform/state/EntityManager.h"

namespace Host {

using Json = nlohmann::ordered_json;

/// How deep a document or a path may go. Trees are copied and freed recursively.
inline constexpr int maxDepth = 32;

/// What is wrong with the host's input, as one line that says where.
class InputError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

/// A JSON value with the place where it stands. Whatever does not fit raises an InputError.
class Place {
 public:
  Place(const Json& json, Nubo::String where) : json_(&json), where_(std::move(where)) {}

  [[noreturn]] void fail(std::string_view reason) const;

  bool isNull() const;
  bool has(const char* key) const;
  Place operator[](const char* key) const;
  std::vector<std::pair<Nubo::String, Place>> members() const;
  std::vector<Place> elements() const;
  void allowOnly(std::initializer_list<std::string_view> keys) const;

  /// A string, number or flag in the platform's text form.
  Nubo::String text() const;

  template <class T>
  T as() const {
    return checked([&] { return Nubo::parse<T>(text()); });
  }

  /// Runs `action`, and reports its range error as a fault of this place.
  template <class Action>
  auto checked(Action action) const {
    try {
      return action();
    } catch (const Nubo::RangeException& error) {
      fail(error.what());
    }
  }

 private:
  const Json* json_;
  Nubo::String where_;
};

void applyFields(const Place& fields, Oxel::Entity& entity);

/// `entities` has an object for each path, whose "$type" may be left out if the entity exists.
void applyEntities(const Place& entities, Ulvra::EntityManager& database);

Json dumpFields(const Oxel::Entity& entity);

/// In the form that applyEntities reads.
Json dumpEntities(const Ulvra::EntityManager& database);

}  // namespace Host
