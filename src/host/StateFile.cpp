#include "host/StateFile.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/framework/VyxEmInfo.h"
#include "platform/trace/Fastlog.h"
#include "platform/trace/Trace.h"

namespace Host {
namespace {

const Oxel::TraceHandle traceHandle{"Host"};

/// Follows the parser, which by itself takes any depth and drops the first of two equal keys.
class ShapeCheck {
 public:
  explicit ShapeCheck(Nubo::String path) : path_(std::move(path)) {}

  bool operator()(int depth, Json::parse_event_t event, const Json& parsed) {
    if (depth > maxDepth) {
      throw InputError(fmt::format("{}: nested more than {} deep", path_, maxDepth));
    }
    if (event == Json::parse_event_t::object_start) objects_.emplace_back();
    if (event == Json::parse_event_t::object_end) objects_.pop_back();
    if (event == Json::parse_event_t::key) noteKey(parsed.get<Nubo::String>());
    return true;
  }

 private:
  struct OpenObject {
    std::set<Nubo::String> keys;
    Nubo::String lastKey;
  };

  void noteKey(const Nubo::String& key) {
    objects_.back().lastKey = key;
    if (objects_.back().keys.insert(key).second) return;
    auto where = path_;
    for (const auto& object : objects_) where.append(" > ").append(object.lastKey);
    throw InputError(where + ": given twice");
  }

  Nubo::String path_;
  std::vector<OpenObject> objects_;
};

std::unique_ptr<const Json> readDocument(const Nubo::String& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
  if (!file) throw InputError(fmt::format("{}: {}", path, Nubo::errorText()));
  try {
    return std::make_unique<const Json>(Json::parse(file.get(), ShapeCheck(path)));
  } catch (const Json::exception& error) {
    // The library's text gives the line and column, after an identifier of its own in brackets.
    const std::string_view text = error.what();
    const auto reason =
        std::ferror(file.get()) != 0 ? "cannot be read" : text.substr(text.find(' ') + 1);
    throw InputError(fmt::format("{}: {}", path, reason));
  }
}

/// A name that becomes one step of a path.
Nubo::String readName(const Place& place) {
  auto name = place.text();
  if (name.empty() || name.find('/') != Nubo::String::npos) {
    place.fail("expected a name without a slash");
  }
  return name;
}

}  // namespace

StateFile::StateFile(const Nubo::String& path)
    : document_(readDocument(path)), top_(*document_, path) {
  top_.allowOnly({"agent", "redundancy", "localRedundancyMode", "entities", "steps"});
  readAgent(top_["agent"]);
  if (top_.has("steps")) readSteps(top_["steps"]);
  rehearse();
}

StateFile::~StateFile() = default;

void StateFile::readAgent(const Place& agent) {
  agent.allowOnly({"kind", "name", "cellId", "sliceId"});
  agent_.kind = agent["kind"].as<AgentKind>();
  agent_.name = readName(agent["name"]);
  agent_.cellId = agent["cellId"].as<U16>();
  if (agent_.cellId != 1 && agent_.cellId != 2) agent["cellId"].fail("a cell id is 1 or 2");
  if (agent_.kind == AgentKind::slice || agent.has("sliceId")) {
    agent_.sliceId = readName(agent["sliceId"]);
  }
}

void StateFile::readSteps(const Place& steps) {
  for (const auto& step : steps.elements()) {
    step.allowOnly({"at", "redundancy", "localRedundancyMode", "entities", "switchover"});
    const auto at = step["at"].as<Nubo::Duration>();
    if (at < (steps_.empty() ? 0 : steps_.back().at)) {
      step["at"].fail("steps are in order of time, from 0");
    }
    steps_.push_back({at, step});
  }
}

void StateFile::rehearse() const {
  AgentBase::Framework scratch;
  apply(top_, scratch);
  for (const auto& step : steps_) apply(step.change, scratch);
  VyxEm::localRedundancyModeIs(agent_.cellId, "");
}

void StateFile::apply(const Place& change, AgentBase::Framework& framework) const {
  if (change.has("entities")) applyEntities(change["entities"], *framework.entityManager());
  if (change.has("redundancy")) applyFields(change["redundancy"], *framework.redundancyStatus());
  if (change.has("localRedundancyMode")) {
    VyxEm::localRedundancyModeIs(agent_.cellId, change["localRedundancyMode"].text());
  }
  if (change.has("switchover") && change["switchover"].as<bool>()) framework.switchover()->start();
}

void StateFile::play(AgentBase::Framework& framework) {
  framework_ = &framework;
  apply(top_, framework);
  start_ = Oxel::System::currentTime();
  armNextStep();
}

void StateFile::armNextStep() {
  if (nextStep_ < steps_.size()) timer_.timeMinIs(start_ + steps_[nextStep_].at);
}

void StateFile::handleStep() {
  try {
    apply(steps_[nextStep_++].change, *framework_);
  } catch (const InputError& error) {
    // The step passed its rehearsal, so the agent has removed what it changes.
    TRACE(0, "{}", error.what());
  }
  armNextStep();
}

Nubo::String dumpState(const AgentBase::Framework& framework) {
  auto records = Json::array();
  for (const auto& record : Fastlog::defaultFastlogHandle().render()) {
    records.push_back({{"time", record.time},
                       {"source", record.className + "::" + record.function},
                       {"text", record.text}});
  }
  const Json state = {{"redundancy", dumpFields(*framework.redundancyStatus())},
                      {"entities", dumpEntities(*framework.entityManager())},
                      {"fastlog", records}};
  return state.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace Host
