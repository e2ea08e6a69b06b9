// Little-endian numbers in bytes, and an address space that only pays for what was written.
#pragma once

#include <array>
#include <boost/endian/conversion.hpp>
#include <map>
#include <span>

#include "platform/runtime/Types.h"

namespace Sim {

inline constexpr U64 allOnes = ~U64{0};

// The mailbox's buffers travel in words of eight bytes, 256 of them for each command of a client.
inline U64 getBytes(std::span<const U8> bytes, std::size_t offset, unsigned width) {
  if (width == 8) return boost::endian::load_little_u64(bytes.subspan(offset, width).data());
  U64 value = 0;
  for (unsigned i = 0; i < width; ++i) value |= U64{bytes[offset + i]} << (8 * i);
  return value;
}

inline void putBytes(std::span<U8> bytes, std::size_t offset, unsigned width, U64 value) {
  if (width == 8)
    return boost::endian::store_little_u64(bytes.subspan(offset, width).data(), value);
  for (unsigned i = 0; i < width; ++i) bytes[offset + i] = static_cast<U8>(value >> (8 * i));
}

/// Reads zero until it is written.
class Memory {
 public:
  U64 get(U32 offset, unsigned width) const {
    U64 value = 0;
    for (unsigned i = 0; i < width; ++i, ++offset) {
      const auto page = pages_.find(offset / pageSize);
      if (page != pages_.end()) value |= U64{page->second[offset % pageSize]} << (8 * i);
    }
    return value;
  }

  void put(U32 offset, unsigned width, U64 value) {
    for (unsigned i = 0; i < width; ++i, ++offset, value >>= 8) {
      pages_[offset / pageSize][offset % pageSize] = static_cast<U8>(value);
    }
  }

  /// Zeroes whole pages of 256 bytes.
  void clear(U32 offset, U32 size) {
    pages_.erase(pages_.lower_bound(offset / pageSize),
                 pages_.lower_bound((offset + size) / pageSize));
  }
  void clear() { pages_.clear(); }

 private:
  static constexpr U32 pageSize = 256;

  std::map<U32, std::array<U8, pageSize>> pages_;
};

}  // namespace Sim
