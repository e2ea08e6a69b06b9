/*
 * Exercises register windows on a PCI function whose resource files are ordinary files in the
 * sandbox. A test writes through a window and compares the file's bytes, or reads them back
 * through a second window.
 */
#include <fstream>
#include <iterator>

#include "platform/fru/PciHam.h"
#include "support/Sandbox.h"

namespace Fru {
namespace {

class PciHamTest : public Testing::SandboxTest {
 protected:
  static Nubo::Ptr<HamImpl> window(U32 offset, U32 size, const char* resource = "resource2") {
    const Inventory::PciAddress address{1, 0xA, 0x1F, 1};
    return PciHam("window", offset, size, resource, "", "", address, {}, true).hamImpl();
  }

  static Nubo::String contents(const Nubo::String& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  const Nubo::String device = "/sys/bus/pci/devices/0001:0a:1f.1/";
  // Filled with dots, so a byte written by mistake shows up.
  const Nubo::String bar = writeFile(device + "resource2", Nubo::String(0x3000, '.'));
};

TEST_F(PciHamTest, AccessesExactlyTheBytesAskedForAtAnyOffset) {
  // The window spans 0x1FF8 to 0x200F, and the eight-byte write at 0x04 starts at 0x1FFC, crossing
  // 0x2000. The comparison takes one byte more than the window to catch an overrun.
  const auto registers = window(0x1FF8, 0x18);
  registers->write<U64>(0x04, 0x6867666564636261);
  registers->write<U32>(0x0D, 0x6C6B6A69);
  registers->write<U16>(0x12, 0x6E6D);
  registers->write<U8>(0x17, 0x6F);
  EXPECT_EQ(contents(bar).substr(0x1FF8, 0x19), "....abcdefgh.ijkl.mn...o.");

  const auto other = window(0x1FFC, 8);
  EXPECT_EQ(other->read<U64>(0), 0x6867666564636261U);
  EXPECT_EQ(other->read<U32>(4), 0x68676665U);
  EXPECT_EQ(other->read<U16>(1), 0x6362);
  EXPECT_EQ(other->read<U8>(7), 0x68);
  EXPECT_THAT(traces, testing::IsEmpty());
}

TEST_F(PciHamTest, WhatCannotBeReachedReadsAllOnesWritesNothingAndIsTracedOnce) {
  // In turn: 5 + 4 exceeds 8; 0xFFFFFFFE + 4 would wrap round to 2 in 32 bits; the window ends at
  // 0x3800, beyond the file's 0x3000; the file does not exist.
  const std::pair<Nubo::Ptr<HamImpl>, U32> cases[] = {{window(0, 8), 5},
                                                      {window(0, 8), 0xFFFFFFFE},
                                                      {window(0x2800, 0x1000), 0},
                                                      {window(0, 8, "resource0"), 0}};
  for (const auto& [registers, offset] : cases) {
    traces.clear();
    registers->write<U32>(offset, 0);
    EXPECT_EQ(registers->read<U32>(offset), 0xFFFFFFFF);
    // The write and the read both fail, but they share one trace.
    EXPECT_EQ(traces.size(), 1U);
  }
  EXPECT_EQ(contents(bar), Nubo::String(0x3000, '.'));
}

TEST_F(PciHamTest, AnAttributeIsTheFunctionsFileOfThatName) {
  const auto enable = writeFile(device + "enable", "0");
  window(0, 8)->attributeIs("enable", "1");
  EXPECT_EQ(contents(enable), "1");
}

}  // namespace
}  // namespace Fru
