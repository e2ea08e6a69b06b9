// What the tests of the register views share: where an accessor goes, and which bits a field has.
#pragma once

#include <fmt/ranges.h>

#include <cstring>
#include <functional>
#include <map>

#include "platform/runtime/Value.h"
#include "support/RangeError.h"
#include "support/RecordingWindow.h"
#include "support/Sandbox.h"

/// `call` makes exactly these accesses to the fixture's window, in this order.
#define EXPECT_ACCESSES(call, accesses) (static_cast<void>(call), expectAccesses(#call, accesses))

namespace Testing {

/// Registers that keep what is written to them.
class MemoryWindow : public Fru::HamImpl {
 public:
  explicit MemoryWindow(U32 size) : HamImpl("window", size), bytes_(size) {}

  void attributeIs(const Nubo::String& name, const Nubo::String& value) override {
    attributes[name] = value;
  }

  std::map<Nubo::String, Nubo::String> attributes;

 private:
  U64 load(U32 offset, unsigned width) override {
    U64 value = 0;
    std::memcpy(&value, &bytes_[offset], width);
    return value;
  }
  void store(U32 offset, unsigned width, U64 value) override {
    std::memcpy(&bytes_[offset], &value, width);
  }

  std::vector<U8> bytes_;
};

class RegisterTest : public SandboxTest {
 protected:
  explicit RegisterTest(U32 size) : memory(Nubo::make<MemoryWindow>(size)) {}

  /// Those since the last call, as in "r16 0x4, w16 0x4".
  Nubo::String accesses() const { return fmt::to_string(fmt::join(window->takeAccesses(), ", ")); }
  void expectAccesses(const char* call, const char* expected) const {
    EXPECT_EQ(accesses(), expected) << call;
  }

  /// The test reaches the registers through `memory`, the views through `window`.
  const Nubo::Ptr<MemoryWindow> memory;
  const Nubo::Ptr<RecordingWindow> window = Nubo::make<RecordingWindow>(memory);
};

using Masks = std::vector<U64>;

/// The bits of a word that `field` answers to, with a value or with a range error.
inline U64 maskOf(unsigned bits, const std::function<U64(U64)>& field) {
  U64 mask = 0;
  for (unsigned bit = 0; bit < bits; ++bit) {
    try {
      if (field(U64{1} << bit) == 0) continue;
    } catch (const Nubo::RangeException&) {
    }
    mask |= U64{1} << bit;
  }
  return mask;
}

template <class Register>
Masks masks(auto... fields) {
  return {maskOf(8 * sizeof(Register), [fields](U64 word) {
    return Nubo::toBits((Nubo::fromBits<Register>(word).*fields)());
  })...};
}

}  // namespace Testing
