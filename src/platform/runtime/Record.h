// Value types of several fields: plain aggregates that compare field by field, and print and
// parse as "(rollover=false, logNum=3)".
//
//   struct LTMonStatus {
//     bool rollover = false;
//     U8 logNum = 0;
//     NUBO_RECORD(LTMonStatus, rollover, logNum);
//   };
#pragma once

#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include "platform/runtime/Text.h"

namespace Nubo {

/// Calls `visit(separator, name, field)` for each field of `record`.
template <class T, class Visitor>
void visitFields(T& record, Visitor visit) {
  namespace Describe = boost::describe;
  const char* separator = "(";
  boost::mp11::mp_for_each<
      Describe::describe_members<std::remove_const_t<T>, Describe::mod_public>>([&](auto member) {
    visit(separator, member.name, record.*member.pointer);
    separator = ", ";
  });
}

template <class T>
String recordText(const T& record) {
  String text;
  visitFields(record, [&](const char* separator, const char* name, const auto& field) {
    text += fmt::format("{}{}={}", separator, name, field);
  });
  return text + ")";
}

template <class T>
void readRecord(CharRange& text, T& record) {
  visitFields(record, [&](const char* separator, const char* name, auto& field) {
    text.expect(fmt::format("{}{}=", separator, name));
    sequenceToValue(text, field);
  });
  text.expect(")");
}

}  // namespace Nubo

// clang-format off

#define NUBO_RECORD(Record, ...)                                                          \
  BOOST_DESCRIBE_CLASS(Record, (), (__VA_ARGS__), (), ())                                 \
  template <std::same_as<Record> T>                                                       \
  friend ::Nubo::String valueToStrep(const T& record) { return ::Nubo::recordText(record); } \
  template <std::same_as<Record> T>                                                       \
  friend void sequenceToValue(::Nubo::CharRange& text, T& record) {                       \
    ::Nubo::readRecord(text, record);                                                     \
  }                                                                                       \
  template <std::same_as<Record> T>                                                       \
  friend std::ostream& operator<<(std::ostream& stream, const T& record) {                \
    return ::Nubo::print(stream, valueToStrep(record));                                   \
  }                                                                                       \
  bool operator==(const Record&) const = default

// clang-format on
