// A command's two buffers in memory, which fail the test on an access out of bounds.
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "chip/mrpc/Request.h"

namespace Testing {

class BufferRegs : public Microsemi::MRPC::Regs {
 public:
  /// The output is zero but for `bytes`, in hexadecimal; "@24" continues at that decimal offset.
  explicit BufferRegs(const Nubo::String& bytes = "") : Regs("regs") {
    std::istringstream words(bytes);
    std::size_t offset = 0;
    for (Nubo::String word; words >> word;) {
      if (word.starts_with('@')) {
        offset = std::stoul(word.substr(1));
      } else {
        output.at(offset++) = static_cast<U8>(std::stoul(word, nullptr, 16));
      }
    }
  }

  void writeInput(const void* source, U32 offset, U32 size) override {
    ASSERT_TRUE(inBounds(offset, size));
    // No written-out input has this byte, so a gap shows.
    input.resize(std::max<std::size_t>(input.size(), offset + size), 0xEE);
    std::memcpy(&input[offset], source, size);
    writes.push_back(size);
  }

  void readOutput(void* destination, U32 offset, U32 size) const override {
    ASSERT_TRUE(inBounds(offset, size));
    std::memcpy(destination, &output[offset], size);
    reads.push_back(size);
  }

  std::vector<U8> input;  // Up to the last byte written.
  std::array<U8, bufferSize> output{};
  /// The size of each access.
  std::vector<U32> writes;
  mutable std::vector<U32> reads;
};

inline Nubo::Ptr<BufferRegs> written(const Microsemi::MRPC::Request& request) {
  auto regs = Nubo::make<BufferRegs>();
  request.writeInput(regs);
  return regs;
}

inline Nubo::Ptr<BufferRegs> reply(const Nubo::String& bytes) {
  return Nubo::make<BufferRegs>(bytes);
}

inline Nubo::String hex(const auto& bytes) { return fmt::format("{:02X}", fmt::join(bytes, " ")); }

}  // namespace Testing
