// The one way in and out of a command's buffers. Numbers are little-endian and packed, and a flag,
// number, enumeration or scalar takes as many bytes as its type.
//
//   writeFields(*regs, subCmd(), zeros<3>, offset_, asWord(count_));
//
//   const auto head = OutputReader(regs).next<4>();
//   const auto pinId = head.at<2, U16>();
#pragma once

#include <algorithm>
#include <array>
#include <boost/endian/conversion.hpp>
#include <span>

#include "chip/mrpc/Regs.h"
#include "platform/runtime/Value.h"

namespace Microsemi::MRPC {

/// Reserved bytes of an input.
template <std::size_t Size>
inline constexpr std::array<U8, Size> zeros{};

/// A narrower field that travels as 32 bits.
constexpr U32 asWord(auto field) { return static_cast<U32>(Nubo::toBits(field)); }

/// Fills the input buffer from its start, with one Regs call for each call of its own. A request
/// refuses an input that would not fit when it is built.
class InputWriter {
 public:
  explicit InputWriter(Regs& regs) : regs_(regs) {}

  template <class... Fields>
  void write(const Fields&... fields) {
    std::array<U8, (sizeof(Fields) + ...)> bytes{};
    U8* place = bytes.data();
    ((store(place, fields), place += sizeof(Fields)), ...);
    writeBytes(bytes);
  }
  void writeBytes(std::span<const U8> bytes);

 private:
  template <class T>
  static void store(U8* place, const T& field) {
    boost::endian::endian_store<U64, sizeof(T), boost::endian::order::little>(place,
                                                                              Nubo::toBits(field));
  }
  template <std::size_t Size>
  static void store(U8* place, const std::array<U8, Size>& bytes) {
    std::copy(bytes.begin(), bytes.end(), place);
  }

  Regs& regs_;
  U32 offset_ = 0;
};

/// Writes the whole of an input.
template <class... Fields>
void writeFields(Regs& regs, const Fields&... fields) {
  InputWriter(regs).write(fields...);
}

/// A head or a record of an output. Positions are checked at compile time; a value that its type
/// does not accept raises that type's range error.
template <std::size_t Size>
struct OutputBlock {
  std::array<U8, Size> bytes{};

  template <std::size_t Offset, class T = U8>
  T at() const {
    return Nubo::fromBits<T>(load<Offset, sizeof(T)>());
  }

  /// Bits High..Low of the number that starts at byte Offset.
  template <std::size_t Offset, unsigned High, unsigned Low, class T = U8>
  T bits() const {
    return Nubo::BitField<U64, High, Low, T>::get(load<Offset, High / 8 + 1>());
  }

  /// The same in two's complement.
  template <std::size_t Offset, unsigned High, unsigned Low, class T>
  T signedBits() const {
    constexpr S64 sign = S64{1} << (High - Low);
    return static_cast<T>((bits<Offset, High, Low, S64>() ^ sign) - sign);
  }

 private:
  template <std::size_t Offset, std::size_t Width>
  U64 load() const {
    static_assert(Offset + Width <= Size, "the field lies outside its block");
    return boost::endian::endian_load<U64, Width, boost::endian::order::little>(&bytes[Offset]);
  }
};

/// Walks the output buffer from its start, with one Regs call for each call of its own. Reading
/// past the end raises the range error, by which Request::readOutput rejects the output.
class OutputReader {
 public:
  explicit OutputReader(const Regs& regs) : regs_(regs) {}

  template <std::size_t Size>
  OutputBlock<Size> next() {
    OutputBlock<Size> block;
    readBytes(block.bytes);
    return block;
  }
  template <class T>
  T read() {
    return next<sizeof(T)>().template at<0, T>();
  }
  void readBytes(std::span<U8> bytes);
  Nubo::String readText(U32 length);

 private:
  void requireRoom(std::size_t size) const;
  void copy(void* destination, std::size_t size);

  const Regs& regs_;
  U32 offset_ = 0;
};

/// The level at which a parser traces what it has checked.
constexpr int levelFor(bool accepted) { return accepted ? 7 : 0; }

}  // namespace Microsemi::MRPC
