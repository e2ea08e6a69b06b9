// Oxel::Entity is the base of everything in the state database. Its fields (see Fields.h) enlist
// with it as they are constructed, so that a state file can be read and written without a second
// description of each type.
#pragma once

#include <string_view>
#include <vector>

#include "platform/runtime/Node.h"

namespace Oxel {

class Field;

class Entity : public Nubo::Node {
 public:
  explicit Entity(Nubo::String name) : name_(std::move(name)) {}

  /// The key under which the entity lies in its directory or collection.
  const Nubo::String& name() const { return name_; }
  virtual std::string_view typeName() const = 0;

  const std::vector<Field*>& fields() const { return fields_; }

 private:
  friend class Field;

  Nubo::String name_;
  std::vector<Field*> fields_;
};

/// A new entity of a type that can lie in a directory; null for an unknown type.
Nubo::Ptr<Entity> makeEntity(std::string_view typeName, const Nubo::String& name);

class Field {
 public:
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;
  virtual ~Field() = default;

  std::string_view name() const { return name_; }

 protected:
  Field(Entity* entity, const char* name) : name_(name) { entity->fields_.push_back(this); }

 private:
  const char* name_;
};

/// The text form of a value, and what kind of literal it is.
struct Literal {
  enum class Kind { Flag, Number, Text };
  Kind kind;
  Nubo::String text;
};

// The five shapes of a field, in terms of text. A text that does not fit raises the range error.

class ValueField : public Field {
 public:
  using Field::Field;
  virtual Literal literal() const = 0;
  virtual void assign(std::string_view text) = 0;
};

class SetField : public Field {
 public:
  using Field::Field;
  virtual std::vector<Literal> literals() const = 0;
  virtual void assign(const std::vector<Nubo::String>& texts) = 0;
};

class MapField : public Field {
 public:
  using Field::Field;
  virtual std::vector<std::pair<Nubo::String, Literal>> literals() const = 0;
  virtual void assign(std::string_view key, std::string_view text) = 0;
  virtual void erase(std::string_view key) = 0;
};

/// `makeEntry` returns an entity that the field does not hold yet, so that it can be filled in
/// before anybody hears of it.
class ChildField : public Field {
 public:
  using Field::Field;
  virtual Nubo::Ptr<Entity> entry() const = 0;
  virtual Nubo::Ptr<Entity> makeEntry() const = 0;
  virtual void assign(const Nubo::Ptr<Entity>& entry) = 0;
};

class CollectionField : public Field {
 public:
  using Field::Field;
  virtual std::vector<Nubo::Ptr<Entity>> entries() const = 0;
  virtual Nubo::Ptr<Entity> entry(std::string_view key) const = 0;
  virtual Nubo::Ptr<Entity> makeEntry(std::string_view key) const = 0;
  virtual void assign(const Nubo::Ptr<Entity>& entry) = 0;
  virtual void erase(std::string_view key) = 0;
};

}  // namespace Oxel

/// Opens the definition of an entity type.
#define OXEL_ENTITY(qualifiedName)                                      \
  using Entity::Entity;                                                 \
  static constexpr std::string_view staticTypeName = #qualifiedName;    \
  std::string_view typeName() const override { return staticTypeName; } \
  static_assert(true)
