// The agent for the switches of one supervisor. Its paths are keyed by the cell id, and it never
// ends its own process.
#pragma once

#include "agent/Agent.h"

namespace Tarnwell {

class CellAgent : public Agent {
 public:
  explicit CellAgent(const Nubo::String& name) : Agent(name) {}
  NUBO_CREATOR(CellAgent);

  NUBO_ATTRIBUTE(Nubo::String, dynamicConfigPath);

  bool isCellAgent() const override { return true; }

 private:
  void doPathInit() override;
  void doExtraMounts(const Nubo::Ptr<Ulvra::MountGroup>& group) override;
  void doExtraMountsComplete(const Nubo::Ptr<Ulvra::EntityManager>& em) override;
};

}  // namespace Tarnwell
