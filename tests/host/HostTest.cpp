// The host as a process, installed beside the probe agent in place of the real library.

#include <fmt/format.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/Sandbox.h"

namespace Host {
namespace {

using Json = nlohmann::json;
using testing::HasSubstr;

// Tests go through run(), which writes the state file and starts the program, and then look at the
// exit status, output and dump(). Each run replaces output.
class HostTest : public Testing::SandboxTest {
 protected:
  HostTest() {
    std::filesystem::create_directories(root() + "/bin");
    std::filesystem::create_directories(root() + "/lib");
    std::filesystem::copy_file(HOST_PROGRAM, root() + "/bin/tarnwell-host");
    std::filesystem::create_symlink(PROBE_AGENT, root() + "/lib/libtarnwell.so");
  }

  /// A state file for the probe agent, with `rest` as its further members.
  static Nubo::String withAgent(std::string_view rest) {
    // Doubled braces are literal ones for fmt. The comma before the last placeholder means that
    // rest has to hold at least one member.
    return fmt::format(
        R"({{"agent": {{"kind": "slice", "name": "probe", "cellId": 2, "sliceId": "7"}}, {}}})",
        rest);
  }

  /// Returns the exit status. A `signal` is sent once the mounts are complete.
  int run(std::string_view state, std::string_view options, int signal = 0) {
    writeFile("/state.json", state);
    // The shell prints its own pid, and exec then puts the host in its place under the same pid,
    // so the signal reaches the host and not a shell around it. The options go in unquoted and are
    // split by the shell.
    const auto command = fmt::format(
        "cd {} && echo $$ && exec bin/tarnwell-host --trace Probe {} 2>&1", root(), options);
    FILE* host = ::popen(command.c_str(), "r");
    std::array<char, 1024> line{};
    // The first line is the pid; it is taken here and does not show up in output.
    const pid_t pid = std::stoi(std::fgets(line.data(), line.size(), host));
    output.clear();
    while (std::fgets(line.data(), line.size(), host) != nullptr) {
      output.emplace_back(line.data());
      // The signal goes out as soon as this line is seen. Reading goes on, so what the host prints
      // while it shuts down is kept too.
      if (signal != 0 && output.back().find("doMountsComplete") != Nubo::String::npos)
        ::kill(pid, signal);
    }
    const int status = ::pclose(host);
    // A host killed by a signal gives -1, so a status of 0 after SIGTERM means that it caught the
    // signal and ended by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Json dump() const { return Json::parse(std::ifstream(root() + "/dump.json")); }

  std::vector<Nubo::String> output;
};

TEST_F(HostTest, RunsTheCallbacksAndTheStepsUntilTheAgentEnds) {
  // The string "0x10" is taken as 16. At 99 the run ends without --for, so the step to 3, due at
  // the same moment, leaves no line and the status stays at 99.
  const auto state = withAgent(R"(
    "entities": {"pins/config": {"$type": "Hardware::Gpio::VarnPinConfig", "value": 1}},
    "steps": [{"at": 0.2, "entities": {"pins/config": {"value": "0x10"}}},
              {"at": 0.2, "redundancy": {"protocol": "sso"}, "switchover": true},
              {"at": 0.4, "entities": {"pins/config": {"value": 99}}},
              {"at": 0.4, "entities": {"pins/config": {"value": 3}}}])");
  EXPECT_EQ(run(state, "--state state.json --dump dump.json"), 0);
  EXPECT_THAT(output,
              testing::ElementsAre(HasSubstr("doPreInit probe cell 2 slice 7"), HasSubstr("doInit"),
                                   HasSubstr("doMountsComplete complete"),
                                   HasSubstr("value 1 -> 16"), HasSubstr("value 16 -> 99")));
  EXPECT_EQ(dump()["entities"]["pins/status"]["value"], 99);
  EXPECT_EQ(dump()["redundancy"], Json::parse(R"({"protocol": "sso", "mode": "active"})"));
  EXPECT_EQ(dump()["fastlog"][1]["text"], "was 16");
}

TEST_F(HostTest, EndsCleanlyOnASignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    // There are no steps and no time limit here, so the signal is what ends the run.
    EXPECT_EQ(run(withAgent(R"("entities": {})"), "--state state.json --dump dump.json", signal),
              0);
    EXPECT_TRUE(dump().contains("entities"));
  }
}

TEST_F(HostTest, StepsChangeAndRemoveEveryShapeOfFieldAndTheDumpReadsBack) {
  // Null removes an entity, a map key or a single field, and is accepted for an entity that was
  // not there. A new type replaces the entity, a list is replaced as a whole, and what a step does
  // not mention stays.
  const auto state = withAgent(R"(
    "entities": {
      "a/gone": {"$type": "Oxel::Dir"},
      "a/retyped": {"$type": "Oxel::Dir"},
      "a/fuse": {"$type": "Power::SoftwareFuse", "powerCycleRequested": {"x": 1.5, "y": 2}},
      "config": {"$type": "Hardware::PcieSwitch::PcieSwitchConfigDir", "pcieSwitchConfig": {"sw": {
        "bridge": {"up": {}, "down": {"ham": {"address": "0:a:1f.1"}, "upstreamPort": [4, 5]},
                   "bare": {"ham": {}}}}}}},
    "steps": [{"at": 0, "entities": {
      "a/gone": null,
      "never/there": null,
      "a/retyped": {"$type": "Agent::Status"},
      "a/fuse": {"powerCycleRequested": {"y": null}},
      "config": {"pcieSwitchConfig": {"sw": {
        "bridge": {"up": null, "down": {"upstreamPort": [5, 6]}, "bare": {"ham": null}}}}}}}])");
  ASSERT_EQ(run(state, "--state state.json --dump dump.json --for 0.05"), 0);
  auto entities = dump()["entities"];
  EXPECT_FALSE(entities.contains("a/gone"));
  EXPECT_FALSE(entities.contains("never"));
  // The new entity starts with its defaults, as the step gave it nothing but the type.
  EXPECT_EQ(entities["a/retyped"], Json::parse(R"({"$type": "Agent::Status", "ready": false})"));
  EXPECT_EQ(entities["a/fuse"]["powerCycleRequested"], Json::parse(R"({"x": 1.5})"));
  auto& bridges = entities["config"]["pcieSwitchConfig"]["sw"]["bridge"];
  EXPECT_EQ(bridges.size(), 2U);
  EXPECT_EQ(bridges["down"]["ham"]["address"], "0000:0a:1f.1");
  EXPECT_EQ(bridges["down"]["upstreamPort"], Json::parse("[5, 6]"));
  EXPECT_TRUE(bridges["bare"]["ham"].is_null());

  // The dump serves as the next state, and an equal dump shows that nothing was lost in writing or
  // reading it.
  ASSERT_EQ(run(withAgent("\"entities\": " + entities.dump()),
                "--state state.json --dump dump.json --for 0"),
            0);
  EXPECT_EQ(dump()["entities"], entities);
}

TEST_F(HostTest, BadInputGetsOneLineAndStatusTwoBeforeAnythingStarts) {
  // Two objects are left open, so that a case can add members to the pin before it closes them.
  const Nubo::String pin = R"("entities": {"p": {"$type": "Hardware::Gpio::VarnPinConfig")";
  // Grows to 101 characters, which is 51 names, past the limit of 32.
  Nubo::String longPath = "p";
  while (longPath.size() < 100) longPath += "/p";
  // The member line is a part of the one line expected. Steps are checked before the start too: a
  // bad value due at 900 is refused although the run would end at 0. A line break inside a quoted
  // value is printed as a space, which keeps the message on one line.
  const struct {
    Nubo::String state;
    const char* line;
    const char* options = "--state state.json --for 0";
  } cases[] = {
      {"", "none.json: No such file or directory", "--state none.json"},
      {"", "bin: cannot be read", "--state bin"},
      {"{\n\"agent\": }", "state.json: parse error at line 2, column 10"},
      {"[]", "state.json: expected an object"},
      {Nubo::String(100, '['), "state.json: nested more than 32 deep"},
      {withAgent(pin + R"(}, "q": null, "p": {}})"), "state.json > entities > p: given twice"},
      {withAgent(R"("entities": {")" + longPath + R"(": {}})"), "p/p: the path has more than 32"},
      {"{}", "state.json: 'agent' is missing"},
      {R"({"agent": {"kind": "x\ny"}})",
       "state.json > agent > kind: 'x y' is not one of cell, slice"},
      {R"({"agent": {"kind": "cell", "name": "a", "cellId": 3}})",
       "agent > cellId: a cell id is 1 or 2"},
      {withAgent(R"("entites": {})"), "state.json > entites: unknown key"},
      {withAgent(R"("entities": {"p": {"$type": "Pin"}})"),
       "entities > p > $type: unknown type 'Pin'"},
      {withAgent(R"("entities": {"p": {}})"), "entities > p: '$type' is missing"},
      {withAgent(R"("entities": {"p//q": {}})"), "entities > p//q: the path has an empty name"},
      {withAgent(pin + R"(}, "p/q": {}})"), "entities > p/q: the path leads through"},
      {withAgent(pin + R"(, "valu": 1}})"),
       "p > valu: Hardware::Gpio::VarnPinConfig has no such attribute"},
      {withAgent(pin + R"(, "ready": 1}})"), "p > ready: '1' is neither true nor false"},
      {withAgent(pin + R"(}}, "steps": [{"at": 900, "entities": {"p": {"value": -1}}}])"),
       "steps[0] > entities > p > value: '-1' is not a whole number from 0 to 4294967295"},
      {withAgent(
           R"("entities": {"d": {"$type": "Hardware::PciDeviceStatusDir", "pciDeviceStatus": {"x": {"bar": {"6": {}}}}}})"),
       "x > bar > 6: Hardware::BarIndex::value <"},
      {withAgent(R"("steps": [{"at": 2}, {"at": 1}])"),
       "steps[1] > at: steps are in order of time"},
      {"", "--trace: bad trace levels in 'a/7-2'", "--state state.json --trace a/7-2"},
      {"", "--for: expected a time from 0", "--state state.json --for=-1"},
      {"", "--state is required", ""},
  };
  for (const auto& bad : cases) {
    EXPECT_EQ(run(bad.state, bad.options), 2) << bad.line;
    // Exactly one line also means that no callback ran, since --trace Probe would have shown it.
    EXPECT_THAT(output, testing::ElementsAre(HasSubstr(bad.line)));
  }
}

TEST_F(HostTest, ReportsALibraryWithoutTheFactory) {
  // The state itself is valid, so this is status 1 and not 2: the failure is that the library has
  // no factory for an agent of kind cell.
  EXPECT_EQ(run(R"({"agent": {"kind": "cell", "name": "a", "cellId": 1}})", "--state state.json"),
            1);
  EXPECT_THAT(output, testing::ElementsAre(HasSubstr("cellAgentFactory")));
}

}  // namespace
}  // namespace Host
