// How the slice agent withdraws from the state database before its process ends.
#include "agent/SliceAgent.h"
#include "agent/Trace.h"

namespace Tarnwell {
namespace {

constexpr Nubo::Duration unlaunchDelay = 15.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// A slice's entries end with its id: "A-1" and "Card1" belong to slice 1, but "A-11" does not.
bool belongsToSlice(std::string_view name, std::string_view sliceId) {
  if (sliceId.empty() || !name.ends_with(sliceId)) return false;
  name.remove_suffix(sliceId.size());
  return name.empty() || !isDigit(name.back()) || !isDigit(sliceId.front());
}

}  // namespace

void SliceAgent::doCleanup() {
  TRACE(7, "cleaning up slice: {}", sliceId());
  terminatingIs(true);
  switchDirSmDel();
  redundancyStatusSm_.reset();
  withdrawStageRequests();

  if (isActive()) {
    for (const char* path : cleanupDirs) removeSliceDirEntries(path);
  }
  removeSliceDirEntries(ssoAgentStatusDirPath());

  // Looked up afresh, because cleanup also follows a start-up that bound nothing.
  anchorDirIs(entityManager()->getEntity<Oxel::Dir>(anchorPath()));
  if (anchorDir()) anchorDir()->deleteEntity(sliceId());

  pendingUnlaunchSmIs(unlaunchDelay, scheduler());
}

void SliceAgent::withdrawStageRequests() {
  const auto status = entityManager()->getEntity<Stage::AgentStatus>(ssoAgentStatusPath());
  if (!status) {
    TRACE(9, "Failed to mount Stage::AgentStatus on: {}", ssoAgentStatusPath());
    return;
  }
  for (const char* stage : {"PCIEAcquired", "PcieConfigurable"}) {
    TRACE(9, "Unregistering SSO stage: {}", stage);
    status->stageRequestDel(stage);
  }
}

void SliceAgent::removeSliceDirEntries(const Nubo::String& path) {
  const auto entity = entityManager()->safeGetEntity(path);
  if (!entity) {
    TRACE(9, "Cannot find {}", path);
    return;
  }
  const auto dir = Nubo::as<Oxel::Dir>(entity);
  if (!dir) {
    TRACE(0, "Cannot clean up {}: it is a {}, not a directory", path, entity->typeName());
    return;
  }
  for (const auto& entry : dir->entries()) {
    if (!belongsToSlice(entry.first, sliceId())) continue;
    TRACE(9, "Deleting entity {}/{}", path, entry.first);
    dir->deleteEntity(entry.first);
  }
}

}  // namespace Tarnwell
