/*
 * Points the process's root, clock and trace and log sinks at one test. The header's member
 * initialisers count nodes and descriptors before the constructor body runs; the destructor
 * compares against those counts, then resets the root, the sinks and other shared settings. Since
 * these are process-wide, two sandboxes must not overlap.
 */
#include "support/Sandbox.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/framework/Cell.h"
#include "platform/framework/VyxEmInfo.h"
#include "platform/fru/PciHam.h"
#include "platform/runtime/Root.h"
#include "platform/trace/Fastlog.h"
#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"

namespace Testing {

Sandbox::Sandbox(Oxel::Clock::Source time)
    : root_(std::filesystem::temp_directory_path() / "tarnwell-XXXXXX") {
  // mkdtemp overwrites the X's in place, so root_ then holds the real name.
  NUBO_ASSERT(::mkdtemp(root_.data()) != nullptr);
  Nubo::rootIs(root_);
  loop.clock()->sourceIs(time);
  keepTraces();
  Oxel::logSinkIs([this](const Oxel::LogDescriptor& record, const Nubo::String& text) {
    logs.push_back(fmt::format("{}: {}", record.name, text));
  });
}

Sandbox::~Sandbox() {
  Fru::windowProviderIs({});
  // EXPECT, unlike ASSERT, lets the clean-up below run after a failed check.
  EXPECT_EQ(Nubo::Node::liveCount(), nodesBefore_) << "nodes were left behind";
  EXPECT_EQ(loop.clock()->armedTimers(), 0U) << "timers were left behind";
  EXPECT_EQ(openDescriptors(), descriptorsBefore_) << "descriptors were left behind";

  // Both sinks captured `this` and must go before the object does.
  Oxel::traceSinkIs(nullptr);
  Oxel::logSinkIs(nullptr);
  Oxel::traceLevelsIs("");
  Fastlog::defaultFastlogHandle().clear();
  loop.exitStatusDel();
  VyxEm::localRedundancyModeIs(Cell::cellId(), "");
  Cell::cellIdIs(1);
  Nubo::rootIs("/");
  std::filesystem::remove_all(root_);
}

void Sandbox::keepTraces() {
  Oxel::traceSinkIs([this](const Oxel::TraceLine& line) { traces.push_back(line.text); });
}

Nubo::String Sandbox::writeFile(std::string_view path, std::string_view contents) {
  const std::filesystem::path file = Nubo::underRoot(path);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

std::size_t Sandbox::openDescriptors() {
  // Counts the iterator's own descriptor too, before and after alike, so it cancels out.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

std::size_t Sandbox::countWith(const std::vector<Nubo::String>& lines, std::string_view text) {
  return std::ranges::count_if(
      lines, [&](const Nubo::String& line) { return line.find(text) != Nubo::String::npos; });
}

}  // namespace Testing
