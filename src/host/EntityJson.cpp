#include "host/EntityJson.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace Host {
namespace {

constexpr const char* typeKey = "$type";

/// Changes `existing`, or has `make` and `insert` put a new entity in its place.
template <class Make, class Insert>
void applyEntry(const Place& place, const Nubo::Ptr<Oxel::Entity>& existing, Make make,
                Insert insert) {
  if (existing) return applyFields(place, *existing);
  const Nubo::Ptr<Oxel::Entity> entity = make();
  applyFields(place, *entity);
  insert(entity);
}

void applyCollection(const Place& entries, Oxel::CollectionField& field) {
  for (const auto& member : entries.members()) {
    const auto& key = member.first;
    const auto& place = member.second;
    place.checked([&] {
      if (place.isNull()) return field.erase(key);
      applyEntry(
          place, field.entry(key), [&] { return field.makeEntry(key); },
          [&](const auto& entry) { field.assign(entry); });
    });
  }
}

void applyField(const Place& place, Oxel::Field& field) {
  if (auto* value = dynamic_cast<Oxel::ValueField*>(&field)) {
    place.checked([&] { value->assign(place.text()); });
  } else if (auto* set = dynamic_cast<Oxel::SetField*>(&field)) {
    std::vector<Nubo::String> texts;
    for (const auto& element : place.elements()) texts.push_back(element.text());
    place.checked([&] { set->assign(texts); });
  } else if (auto* map = dynamic_cast<Oxel::MapField*>(&field)) {
    for (const auto& member : place.members()) {
      const auto& entry = member.second;
      entry.checked([&] {
        entry.isNull() ? map->erase(member.first) : map->assign(member.first, entry.text());
      });
    }
  } else if (auto* child = dynamic_cast<Oxel::ChildField*>(&field)) {
    if (place.isNull()) return child->assign(nullptr);
    applyEntry(
        place, child->entry(), [&] { return child->makeEntry(); },
        [&](const auto& entry) { child->assign(entry); });
  } else {
    applyCollection(place, dynamic_cast<Oxel::CollectionField&>(field));
  }
}

void applyEntity(const Nubo::String& path, const Place& place, Ulvra::EntityManager& database) {
  if (("/" + path + "/").find("//") != Nubo::String::npos) place.fail("the path has an empty name");
  if (std::ranges::count(path, '/') >= maxDepth) {
    place.fail(fmt::format("the path has more than {} names", maxDepth));
  }
  if (place.isNull() && !database.safeGetEntity(path)) return;
  const auto split = Ulvra::EntityManager::splitPath(path);
  const auto& name = split.second;
  const auto parent = database.createDir(split.first);
  if (!parent) place.fail("the path leads through an entity that is no directory");
  if (place.isNull()) {
    parent->deleteEntity(name);
    return;
  }

  auto existing = parent->entityPtr(name);
  if (existing && place.has(typeKey) && place[typeKey].text() != existing->typeName()) {
    existing = nullptr;
  }
  const auto make = [&] {
    const auto type = place[typeKey].text();
    auto entity = Oxel::makeEntity(type, name);
    if (!entity) place[typeKey].fail(fmt::format("unknown type '{}'", type));
    return entity;
  };
  applyEntry(place, existing, make, [&](const auto& entity) { parent->entityIs(entity); });
}

Json toJson(const Oxel::Literal& literal) {
  if (literal.kind == Oxel::Literal::Kind::Text) return literal.text;
  const auto parsed = Json::parse(literal.text, nullptr, false);
  return parsed.is_discarded() ? Json(literal.text) : parsed;  // JSON has no infinity.
}

Json dumpField(const Oxel::Field& field) {
  if (const auto* value = dynamic_cast<const Oxel::ValueField*>(&field)) {
    return toJson(value->literal());
  }
  if (const auto* child = dynamic_cast<const Oxel::ChildField*>(&field)) {
    return child->entry() ? dumpFields(*child->entry()) : Json();
  }
  if (const auto* set = dynamic_cast<const Oxel::SetField*>(&field)) {
    auto elements = Json::array();
    for (const auto& literal : set->literals()) elements.push_back(toJson(literal));
    return elements;
  }
  auto entries = Json::object();
  if (const auto* map = dynamic_cast<const Oxel::MapField*>(&field)) {
    for (const auto& [key, literal] : map->literals()) entries[key] = toJson(literal);
  } else {
    for (const auto& entry : dynamic_cast<const Oxel::CollectionField&>(field).entries()) {
      entries[entry->name()] = dumpFields(*entry);
    }
  }
  return entries;
}

void dumpDir(const Oxel::Dir& directory, const Nubo::String& prefix, Json& entities) {
  for (const auto& [name, entity] : directory.entries()) {
    const auto below = Nubo::as<Oxel::Dir>(entity);
    if (below && !below->entries().empty()) {
      dumpDir(*below, prefix + name + "/", entities);
    } else {
      auto& dumped = entities[prefix + name] = {{typeKey, entity->typeName()}};
      dumped.update(dumpFields(*entity));
    }
  }
}

}  // namespace

void Place::fail(std::string_view reason) const {
  throw InputError(fmt::format("{}: {}", where_, reason));
}

bool Place::isNull() const { return json_->is_null(); }

bool Place::has(const char* key) const { return json_->contains(key); }

Place Place::operator[](const char* key) const {
  if (!json_->is_object()) fail("expected an object");
  if (!has(key)) fail(fmt::format("'{}' is missing", key));
  return {json_->at(key), fmt::format("{} > {}", where_, key)};
}

std::vector<std::pair<Nubo::String, Place>> Place::members() const {
  if (!json_->is_object()) fail("expected an object");
  std::vector<std::pair<Nubo::String, Place>> members;
  for (const auto& [key, value] : json_->items()) {
    members.emplace_back(key, Place(value, fmt::format("{} > {}", where_, key)));
  }
  return members;
}

std::vector<Place> Place::elements() const {
  if (!json_->is_array()) fail("expected an array");
  std::vector<Place> elements;
  for (const auto& element : *json_) {
    elements.emplace_back(element, fmt::format("{}[{}]", where_, elements.size()));
  }
  return elements;
}

void Place::allowOnly(std::initializer_list<std::string_view> keys) const {
  for (const auto& [key, place] : members()) {
    if (std::ranges::find(keys, key) == keys.end()) {
      place.fail(fmt::format("unknown key, not one of {}", fmt::join(keys, ", ")));
    }
  }
}

Nubo::String Place::text() const {
  if (json_->is_structured() || isNull()) fail("expected a string, a number, true or false");
  return json_->is_string() ? json_->get<Nubo::String>() : json_->dump();
}

void applyFields(const Place& fields, Oxel::Entity& entity) {
  for (const auto& [key, place] : fields.members()) {
    if (key == typeKey && place.text() == entity.typeName()) continue;
    const auto field = std::ranges::find(entity.fields(), key, &Oxel::Field::name);
    if (field == entity.fields().end()) {
      place.fail(fmt::format("{} has no such attribute", entity.typeName()));
    }
    applyField(place, **field);
  }
}

void applyEntities(const Place& entities, Ulvra::EntityManager& database) {
  for (const auto& [path, place] : entities.members()) applyEntity(path, place, database);
}

Json dumpFields(const Oxel::Entity& entity) {
  auto fields = Json::object();
  for (const auto* field : entity.fields()) fields[Nubo::String(field->name())] = dumpField(*field);
  return fields;
}

Json dumpEntities(const Ulvra::EntityManager& database) {
  auto entities = Json::object();
  dumpDir(*database.root(), "", entities);
  return entities;
}

}  // namespace Host
