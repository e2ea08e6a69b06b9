// The state file, which stands in for the rest of the chassis: which agent runs, what the state
// database holds at its start, and what happens later. docs/operating.md describes the form.
#pragma once

#include <memory>

#include "host/EntityJson.h"
#include "platform/framework/Framework.h"

namespace Host {

NUBO_ENUM(AgentKind, U8, (cell, 0), (slice, 1));

struct AgentChoice {
  AgentKind kind = AgentKind::cell;
  Nubo::String name;
  U16 cellId = 1;
  Nubo::String sliceId;
};

class StateFile {
 public:
  /// Checks the whole file, steps included, and raises an InputError at the first fault.
  explicit StateFile(const Nubo::String& path);
  ~StateFile();

  const AgentChoice& agent() const { return agent_; }

  /// Fills the database of `framework`, and plays the steps on it from the event loop, timed from
  /// now. The framework must last as long as the loop runs.
  void play(AgentBase::Framework& framework);

 private:
  struct Step {
    Nubo::Duration at;
    Place change;
  };

  void readAgent(const Place& agent);
  void readSteps(const Place& steps);
  void rehearse() const;
  void apply(const Place& change, AgentBase::Framework& framework) const;
  void armNextStep();
  void handleStep();

  std::unique_ptr<const Json> document_;
  Place top_;
  AgentChoice agent_;
  std::vector<Step> steps_;

  AgentBase::Framework* framework_ = nullptr;
  Seconds start_ = 0;
  std::size_t nextStep_ = 0;
  Oxel::Timer timer_{nullptr, [this] { handleStep(); }};
};

/// The state database, in the form of a state file, and the binary trace.
Nubo::String dumpState(const AgentBase::Framework& framework);

}  // namespace Host
