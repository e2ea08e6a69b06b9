// Value types that hold one number: Bounded for a number with a range, Register for a snapshot of
// a hardware word with named fields. Both print and parse as that number, in any integer format.
//
//   struct LnkCtl : Nubo::Register<LnkCtl, U16> {
//     using Register::Register;
//     NUBO_BITS(aspm, 1, 0, ASPM);   // aspm(), aspmIs(value)
//     NUBO_BIT(linkDisable, 4);
//   };
#pragma once

#include <compare>
#include <type_traits>
#include <utility>

#include "platform/runtime/Text.h"

namespace Nubo {

template <class Derived, class RawType>
class Scalar {
 public:
  using Raw = RawType;
  using ScalarType = Derived;

  constexpr Raw value() const { return value_; }

  friend constexpr bool operator==(const Derived& a, const Derived& b) {
    return a.value() == b.value();
  }
  friend std::ostream& operator<<(std::ostream& stream, const Derived& scalar) {
    return print(stream, fmt::format("{}", scalar));
  }
  // A template, so that a type's own parser is preferred.
  template <std::same_as<Derived> T>
  friend void sequenceToValue(CharRange& text, T& scalar) {
    scalar = T(readRaw(text));
  }

 protected:
  constexpr explicit Scalar(Raw value) : value_(value) {}

  static Raw readRaw(CharRange& text) {
    Raw raw = 0;
    sequenceToValue(text, raw);
    return raw;
  }

  Raw value_;
};

template <class T>
concept ScalarValue = std::same_as<typename T::ScalarType, T>;

/// A number from Low to High, Low by default. Any other raises the range error with the text
/// `Derived::rangeText()`.
template <class Derived, class Raw, Raw Low, Raw High>
class Bounded : public Scalar<Derived, Raw> {
 public:
  constexpr Bounded() : Scalar<Derived, Raw>(Low) {}
  constexpr explicit Bounded(std::integral auto value)
      : Scalar<Derived, Raw>(static_cast<Raw>(value)) {
    if (!accepts(value)) RangeException::throwException(Derived::rangeText());
  }
  explicit Bounded(CharRange& text) : Bounded(Bounded::readRaw(text)) {}

  static constexpr bool accepts(std::integral auto value) {
    return std::cmp_greater_equal(value, Low) && std::cmp_less_equal(value, High);
  }

  /// By the stored bits, so that an undefined -1 comes after every valid number.
  friend constexpr auto operator<=>(const Derived& a, const Derived& b) {
    using Unsigned = std::make_unsigned_t<Raw>;
    return static_cast<Unsigned>(a.value()) <=> static_cast<Unsigned>(b.value());
  }
};

/// The usual range text: "Type::value < Type::low or > Type::high not allowed".
inline String rangeText(std::string_view type, std::string_view low = "min",
                        std::string_view high = "max") {
  return fmt::format("{0}::value < {0}::{1} or > {0}::{2} not allowed", type, low, high);
}

/// An unsigned number of `Width` bits.
template <unsigned Width,
          class Raw =
              std::conditional_t<(Width <= 8), U8, std::conditional_t<(Width <= 16), U16, U32>>>
class UInt : public Bounded<UInt<Width, Raw>, Raw, 0, (1U << Width) - 1> {
  using Base = Bounded<UInt, Raw, 0, (1U << Width) - 1>;

 public:
  constexpr UInt() = default;
  constexpr UInt(std::integral auto value) : Base(value) {}
  explicit UInt(CharRange& text) : Base(text) {}

  static String rangeText() {
    return fmt::format("U{}::value < 0 or > 0x{:0{}x} not allowed", Width, (1U << Width) - 1,
                       2 * sizeof(Raw));
  }
};

template <class Derived, class Raw>
class Register : public Scalar<Derived, Raw> {
 public:
  constexpr Register() : Scalar<Derived, Raw>(0) {}
  constexpr explicit Register(Raw value) : Scalar<Derived, Raw>(value) {}
  explicit Register(CharRange& text) : Register() {
    Derived parsed;
    sequenceToValue(text, parsed);
    this->value_ = parsed.value();
  }
};

/// The flag, number, enumeration or scalar that hardware represents by `bits`; 0xFF is a signed
/// identifier's -1. Raises the range error of a bounded type.
template <class T>
constexpr T fromBits(U64 bits) {
  if constexpr (ScalarValue<T>) {
    return T(static_cast<typename T::Raw>(bits));
  } else {
    return static_cast<T>(bits);
  }
}

template <class T>
constexpr U64 toBits(T value) {
  if constexpr (ScalarValue<T>) {
    return static_cast<U64>(value.value());
  } else {
    return static_cast<U64>(value);
  }
}

/// Bits High..Low of a word, as a T.
template <class Word, unsigned High, unsigned Low, class T>
struct BitField {
  static_assert(Low <= High && High < 8 * sizeof(Word), "the field lies outside its word");
  static_assert(High - Low < 8 * sizeof(T), "the field is wider than its type");
  static constexpr U64 mask = (~U64{0} >> (63 - High + Low)) << Low;

  static constexpr T get(Word word) { return fromBits<T>((word & mask) >> Low); }
  static constexpr void set(Word& word, T value) {
    word = static_cast<Word>((word & ~mask) | ((toBits(value) << Low) & mask));
  }
};

}  // namespace Nubo

using U1 = Nubo::UInt<1>;
using U3 = Nubo::UInt<3>;
using U4 = Nubo::UInt<4>;
using U5 = Nubo::UInt<5>;
using U6 = Nubo::UInt<6>;
using U12 = Nubo::UInt<12>;

template <Nubo::ScalarValue T>
requires(!Nubo::HasStrep<T>) struct fmt::formatter<T>
    : fmt::formatter<std::conditional_t<std::is_signed_v<typename T::Raw>, S64, U64>> {
  auto format(const T& scalar, fmt::format_context& context) const {
    using Number = std::conditional_t<std::is_signed_v<typename T::Raw>, S64, U64>;
    return formatter<Number>::format(Number{scalar.value()}, context);
  }
};

/// A field in the member `word`, for a value of several words.
#define NUBO_BITS_OF(word, name, high, low, Type)                        \
  constexpr Type name() const {                                          \
    return ::Nubo::BitField<decltype(word), high, low, Type>::get(word); \
  }                                                                      \
  constexpr void name##Is(Type field) {                                  \
    ::Nubo::BitField<decltype(word), high, low, Type>::set(word, field); \
  }                                                                      \
  static_assert(true)
#define NUBO_BITS(name, high, low, Type) NUBO_BITS_OF(value_, name, high, low, Type)
#define NUBO_BIT(name, bit) NUBO_BITS(name, bit, bit, bool)
