/*
 * Checks the table of log message descriptors that the library carries in an ELF section of its
 * own. The library's file supplies the section's address and size, and the bytes are then taken
 * from the loaded image. The test copies them into descriptors and compares names, severities and
 * order.
 */
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "agent/Agent.h"
#include "platform/trace/Log.h"
#include "support/Sandbox.h"

namespace Tarnwell {
namespace {

template <class T>
T readAt(const Nubo::String& image, std::size_t offset) {
  // The bytes are copied rather than cast, since an offset into the file need not be aligned for
  // T. at() throws if the offset lies beyond the image.
  T value;
  std::memcpy(&value, &image.at(offset), sizeof value);
  return value;
}

/// The bytes of a section of the loaded library, found through the library's file.
std::span<const char> loadedSection(std::string_view name) {
  Dl_info library{};
  // The address of any function in the library would do; dladdr turns it into the file name and
  // load base used below.
  NUBO_ASSERT(::dladdr(reinterpret_cast<void*>(&cellAgentFactory), &library) != 0);
  std::ostringstream file;
  file << std::ifstream(library.dli_fname, std::ios::binary).rdbuf();
  const auto image = std::move(file).str();

  const auto elf = readAt<Elf64_Ehdr>(image, 0);
  const auto section = [&](std::size_t index) {
    return readAt<Elf64_Shdr>(image, elf.e_shoff + index * elf.e_shentsize);
  };
  for (std::size_t i = 0; i < elf.e_shnum; ++i) {
    // Section names are offsets into the string table that e_shstrndx selects. The comparison
    // takes in the text up to its terminator, so a longer name with the same beginning does not
    // match.
    if (&image.at(section(elf.e_shstrndx).sh_offset + section(i).sh_name) != name) continue;
    // sh_addr is relative to the load base. In memory, unlike in the file, pointers have been
    // relocated.
    return {static_cast<const char*>(library.dli_fbase) + section(i).sh_addr, section(i).sh_size};
  }
  return {};
}

TEST(LogMessagesTest, TheirSectionIsATableOfTheTwelveRecordsInOrder) {
  const auto bytes = loadedSection(".norvale_logmsg");
  std::vector<Oxel::LogDescriptor> records(12);
  // The copy below relies on this: both sizes must agree, and a section that was not found has
  // size 0 and stops here.
  ASSERT_EQ(bytes.size(), records.size() * sizeof(Oxel::LogDescriptor));
  std::memcpy(records.data(), bytes.data(), bytes.size());

  std::vector<Nubo::String> table;
  table.reserve(records.size());
  for (const auto& record : records) {
    table.push_back(fmt::format("{} {} {}", record.name, record.severity, record.reserved));
  }
  EXPECT_THAT(
      table,
      testing::ElementsAre(
          "PM853X_GPIO_POLARITY_ERROR 3 0", "PM853X_GPIO_DIRECTION_ERROR 3 0",
          "PM853X_GPIO_FAILURE 3 0", "HARDWARE_SUPERVISOR_PCIE_SWITCH_ENUMERATION_FAILURE 0 0",
          "HARDWARE_CARD_PCIE_SWITCH_ENUMERATION_FAILURE 3 0", "PM853X_PORT_BOUND_UNEXPECTEDLY 3 0",
          "HARDWARE_SUPERVISOR_PCIE_SWITCHOVER_FAILURE 3 0",
          "HARDWARE_PCIE_SWITCH_EGRESS_CREDIT_TIMEOUT 6 0", "PM853X_PORT_BIND_FAILURE 3 0",
          "HARDWARE_SUPERVISOR_PCIE_SWITCHOVER 6 0", "PM853X_SSO_FAILURE 3 0",
          "PM853X_SSO_UNSUPPORTED 3 0"));
  EXPECT_STREQ(records[3].recommendedAction, "\3");
  EXPECT_STREQ(records[7].recommendedAction, "\1");
}

}  // namespace
}  // namespace Tarnwell
