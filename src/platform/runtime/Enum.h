// Enumerations with their text. Each enumerator is written once:
//
//   NUBO_ENUM(PinPolarity, U8, (NonInverted, 0), (Inverted, 1));
//
// declares the scoped enumeration, `stringValue`, `operator<<`, `sequenceToValue`, the look-up
// `PinPolarityInstance` and the formatter. Inside a class, use NUBO_NESTED_ENUM. A value without a
// name prints as its number, and one with two names as the first.
#pragma once

#include <array>
#include <boost/describe/enum.hpp>
#include <boost/describe/enumerators.hpp>
#include <span>

#include "platform/runtime/Text.h"

namespace Oxel {

struct Enumerator {
  std::string_view name;
  S64 value;
};

/// The table of one enumeration.
class EnumType {
 public:
  template <class E>
  static EnumType of() {
    static constexpr auto table = tabulate(boost::describe::describe_enumerators<E>());
    return EnumType(table);
  }

  /// Null when there is no such enumerator.
  const Enumerator* find(S64 value) const;
  const Enumerator* find(std::string_view name) const;

  Nubo::String text(S64 value) const;
  S64 read(Nubo::CharRange& text) const;

 private:
  explicit EnumType(std::span<const Enumerator> enumerators) : enumerators_(enumerators) {}

  template <template <class...> class List, class... Described>
  static constexpr auto tabulate(List<Described...> /*unused*/) {
    return std::array{Enumerator{Described::name, static_cast<S64>(Described::value)}...};
  }

  std::span<const Enumerator> enumerators_;
};

}  // namespace Oxel

// clang-format off

// Applies `macro` to each parenthesised item, with commas in between.
#define NUBO_LIST(macro, ...) NUBO_RESCAN(NUBO_LIST_STEP(macro, __VA_ARGS__))
#define NUBO_LIST_STEP(macro, item, ...) macro item __VA_OPT__(, NUBO_LIST_NEXT NUBO_PARENS(macro, __VA_ARGS__))
#define NUBO_LIST_NEXT() NUBO_LIST_STEP
#define NUBO_PARENS ()
#define NUBO_RESCAN(...) NUBO_RESCAN16(NUBO_RESCAN16(NUBO_RESCAN16(__VA_ARGS__)))
#define NUBO_RESCAN16(...) NUBO_RESCAN4(NUBO_RESCAN4(NUBO_RESCAN4(NUBO_RESCAN4(__VA_ARGS__))))
#define NUBO_RESCAN4(...) NUBO_ONCE(NUBO_ONCE(NUBO_ONCE(__VA_ARGS__)))
#define NUBO_ONCE(...) __VA_ARGS__
#define NUBO_CALL(macro, ...) macro(__VA_ARGS__)

#define NUBO_ENUMERATOR(name, value) name = (value)
#define NUBO_ENUMERATOR_NAME(name, value) name

// The functions are templates so that only those in use are compiled.
#define NUBO_ENUM_WITH(describe, freeFunction, scopedFunction, E, Raw, ...)           \
  enum class E : Raw { NUBO_LIST(NUBO_ENUMERATOR, __VA_ARGS__) };                     \
  NUBO_CALL(describe, E, NUBO_LIST(NUBO_ENUMERATOR_NAME, __VA_ARGS__))                \
  template <std::same_as<E> T>                                                        \
  freeFunction ::Nubo::String stringValue(T item) {                                   \
    return ::Oxel::EnumType::of<T>().text(static_cast<S64>(item));                    \
  }                                                                                   \
  template <std::same_as<E> T>                                                        \
  freeFunction ::Nubo::String valueToStrep(T item) { return stringValue(item); }      \
  template <std::same_as<E> T>                                                        \
  freeFunction std::ostream& operator<<(std::ostream& stream, T item) {               \
    return ::Nubo::print(stream, stringValue(item));                                  \
  }                                                                                   \
  template <std::same_as<E> T>                                                        \
  freeFunction void sequenceToValue(::Nubo::CharRange& text, T& item) {               \
    item = static_cast<T>(::Oxel::EnumType::of<T>().read(text));                      \
  }                                                                                   \
  template <class T = E>                                                              \
  scopedFunction const ::Oxel::Enumerator* E##Instance(S64 number) {                  \
    return ::Oxel::EnumType::of<T>().find(number);                                    \
  }                                                                                   \
  template <class T = E>                                                              \
  scopedFunction const ::Oxel::Enumerator* E##Instance(std::string_view text) {       \
    return ::Oxel::EnumType::of<T>().find(text);                                      \
  }                                                                                   \
  static_assert(true)

#define NUBO_ENUM(E, Raw, ...) \
  NUBO_ENUM_WITH(BOOST_DESCRIBE_ENUM, inline, inline, E, Raw, __VA_ARGS__)
#define NUBO_NESTED_ENUM(E, Raw, ...) \
  NUBO_ENUM_WITH(BOOST_DESCRIBE_NESTED_ENUM, friend, static, E, Raw, __VA_ARGS__)

// clang-format on
