#include "chip/mrpc/commands/Codec.h"

namespace Microsemi::MRPC {

void InputWriter::writeBytes(std::span<const U8> bytes) {
  NUBO_ASSERT(bytes.size() <= Regs::bufferSize - offset_);
  if (bytes.empty()) return;
  const auto size = static_cast<U32>(bytes.size());
  regs_.writeInput(bytes.data(), offset_, size);
  offset_ += size;
}

void OutputReader::readBytes(std::span<U8> bytes) { copy(bytes.data(), bytes.size()); }

Nubo::String OutputReader::readText(U32 length) {
  requireRoom(length);  // The length comes from the switch: check it before allocating.
  Nubo::String text(length, '\0');
  copy(text.data(), length);
  return text;
}

void OutputReader::requireRoom(std::size_t size) const {
  if (size <= Regs::bufferSize - offset_) return;
  throw Nubo::RangeException(
      fmt::format("{} bytes at offset {} reach past the output buffer", size, offset_));
}

void OutputReader::copy(void* destination, std::size_t size) {
  requireRoom(size);
  if (size == 0) return;
  regs_.readOutput(destination, offset_, static_cast<U32>(size));
  offset_ += static_cast<U32>(size);
}

}  // namespace Microsemi::MRPC
