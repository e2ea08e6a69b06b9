#include "chip/mrpc/MmioRegs.h"

#include <boost/endian/conversion.hpp>

#include "chip/mrpc/Trace.h"

namespace Microsemi::MRPC {
namespace {

namespace MRPCRegs {
constexpr U32 input = 0x000;
constexpr U32 output = 0x400;
constexpr U32 command = 0x800;
constexpr U32 status = 0x804;
constexpr U32 result = 0x808;
}  // namespace MRPCRegs

constexpr auto littleEndian = boost::endian::order::little;

/// Covers `size` bytes from `offset` with the fewest naturally aligned accesses, in ascending
/// order. `access` gets a word of the width to use, and the number of bytes already covered.
template <class Access>
void forEachWord(U32 offset, U32 size, Access access) {
  U32 done = 0;
  const auto step = [&](auto word) {
    if (size - done < sizeof(word)) return false;
    access(word, done);
    done += sizeof(word);
    return true;
  };
  if (offset % 2 != 0) step(U8{});
  if ((offset + done) % 4 != 0) step(U16{});
  if ((offset + done) % 8 != 0) step(U32{});
  while (step(U64{})) {
  }
  step(U32{});
  step(U16{});
  step(U8{});
}

}  // namespace

U32 MmioRegs::command() const {
  const auto command = hamImpl_->read<U32>(MRPCRegs::command);
  TRACE(9, "{} command {:#x}", hamImpl_->name(), command);
  return command;
}

void MmioRegs::commandIs(U32 command) {
  TRACE(9, "{} command {:#x}", hamImpl_->name(), command);
  hamImpl_->write<U32>(MRPCRegs::command, command);
}

U32 MmioRegs::status() const { return hamImpl_ ? hamImpl_->read<U32>(MRPCRegs::status) : ~U32{0}; }

U32 MmioRegs::result() const {
  const auto result = hamImpl_->read<U32>(MRPCRegs::result);
  TRACE(9, "{} result {:#x}", hamImpl_->name(), result);
  return result;
}

void MmioRegs::writeInput(const void* source, U32 offset, U32 size) {
  NUBO_ASSERT_TEXT(inBounds(offset, size),
                   "offset < sizeof( MRPCRegs::input ) && size <= sizeof( MRPCRegs::input ) && "
                   "offset + size <= sizeof( MRPCRegs::input )");
  auto& ham = *hamImpl_;
  TRACE(9, "{} offset {} size {}", ham.name(), offset, size);
  const auto* bytes = static_cast<const U8*>(source);
  forEachWord(offset, size, [&]<class Word>(Word word, U32 done) {
    word = boost::endian::endian_load<Word, sizeof(Word), littleEndian>(bytes + done);
    ham.write<Word>(MRPCRegs::input + offset + done, word);
  });
}

void MmioRegs::readOutput(void* destination, U32 offset, U32 size) const {
  NUBO_ASSERT_TEXT(inBounds(offset, size),
                   "offset < sizeof( MRPCRegs::output ) && size <= sizeof( MRPCRegs::output ) && "
                   "offset + size <= sizeof( MRPCRegs::output )");
  auto& ham = *hamImpl_;
  TRACE(9, "{} offset {} size {}", ham.name(), offset, size);
  auto* bytes = static_cast<U8*>(destination);
  forEachWord(offset, size, [&]<class Word>(Word word, U32 done) {
    word = ham.read<Word>(MRPCRegs::output + offset + done);
    boost::endian::endian_store<Word, sizeof(Word), littleEndian>(bytes + done, word);
  });
}

}  // namespace Microsemi::MRPC
