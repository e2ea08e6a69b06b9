// tarnwell-host: the agent process. It loads the agent library, gives it the state that a file
// describes, and runs the event loop until a signal, the time limit or the agent ends it.

#include <sys/signalfd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <fstream>

#include "host/AgentLibrary.h"
#include "platform/framework/Cell.h"
#include "platform/loop/ActivityManager.h"
#include "platform/loop/FileDescriptor.h"
#include "platform/runtime/Root.h"
#include "platform/trace/Trace.h"
#include "sim/Chassis.h"

namespace Host {
namespace {

constexpr int badInput = 2;

struct Options {
  Nubo::String state;
  Nubo::String root = "/";
  Nubo::Duration duration = Oxel::never;
  Nubo::String trace;
  Nubo::String dump;
  bool simulate = false;
};

/// Ends the loop with status 0 on SIGINT or SIGTERM.
class StopSignals {
 public:
  StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    file_.descriptorIs(::signalfd(-1, &signals, SFD_CLOEXEC));
    if (file_.descriptor() < 0) throw std::runtime_error("signalfd: " + Nubo::errorText());
  }

 private:
  Oxel::FileDescriptor file_{"signals"};
  Nubo::Subscription readable_ =
      file_.readable().subscriberAdd([] { Oxel::activityManager().exit(EXIT_SUCCESS); });
};

void describe(CLI::App& app, Options& options) {
  app.add_option("--state", options.state,
                 "The agent, the state database and its timed changes, as JSON")
      ->type_name("FILE")
      ->required();
  app.add_option("--root", options.root,
                 "Stands in front of sysfs, the sockets, toggles and plug-ins")
      ->type_name("DIR");
  app.add_option("--for", options.duration, "End after this time")->type_name("SECONDS");
  app.add_option("--trace", options.trace, "Handles and levels, such as 'Tarnwell*/0-7,Sim/01'")
      ->type_name("LIST")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--dump", options.dump,
                 "Write the state database and the binary trace here on exit")
      ->type_name("FILE");
  app.add_flag("--simulate", options.simulate, "Simulated switches in place of sysfs");
}

void applyOptions(const Options& options) {
  if (!(options.duration >= 0)) throw InputError("--for: expected a time from 0");
  try {
    Oxel::traceLevelsIs(options.trace);
  } catch (const Nubo::RangeException& error) {
    throw InputError(fmt::format("--trace: {}", error.what()));
  }
  Nubo::rootIs(options.root);
}

int run(const Options& options) {
  applyOptions(options);
  StateFile state(options.state);
  std::ofstream dump;
  if (!options.dump.empty()) {
    dump.open(options.dump);
    if (!dump) throw InputError(fmt::format("{}: {}", options.dump, Nubo::errorText()));
  }
  // Only now: the files may be pipes, and a wait for one must stay open to Ctrl-C.
  const StopSignals stopSignals;
  const auto& agent = state.agent();
  const auto factory = findAgentFactory(agent.kind);

  Cell::cellIdIs(agent.cellId);
  AgentBase::Framework framework;
  state.play(framework);
  std::optional<Sim::Chassis> chassis;
  if (options.simulate) chassis.emplace(framework);
  framework.launch(factory(agent.name), agent.sliceId);

  auto& loop = Oxel::activityManager();
  loop.runFor(options.duration);
  if (chassis) chassis->narrateOwners();

  if (dump.is_open() && !(dump << dumpState(framework) << std::flush)) {
    throw std::runtime_error(fmt::format("{}: {}", options.dump, Nubo::errorText()));
  }
  framework.stop();
  return loop.exitStatus().value_or(EXIT_SUCCESS);
}

int fail(std::string_view reason, int status) {
  Nubo::String line(reason);  // It may quote the input, line breaks and all.
  std::ranges::replace_if(
      line, [](unsigned char c) { return std::iscntrl(c) != 0; }, ' ');
  fmt::print(stderr, "tarnwell-host: {}\n", line);
  return status;
}

int parseAndRun(int argc, char** argv) {
  Options options;
  CLI::App app("Runs a Tarnwell agent.", "tarnwell-host");
  describe(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& help) {
    return app.exit(help);
  }
  return run(options);
}

}  // namespace
}  // namespace Host

int main(int argc, char** argv) {
  try {
    return Host::parseAndRun(argc, argv);
  } catch (const CLI::ParseError& error) {
    return Host::fail(error.what(), Host::badInput);
  } catch (const Host::InputError& error) {
    return Host::fail(error.what(), Host::badInput);
  } catch (const std::exception& error) {
    return Host::fail(error.what(), EXIT_FAILURE);
  }
}
