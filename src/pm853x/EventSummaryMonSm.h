// Asks one switch for its events once a second, reports those of its ports and clears them. An
// egress credit timeout can have the slot behind the port power-cycled. The switch driver owns it.
#pragma once

#include "chip/mrpc/Requester.h"
#include "chip/types/Ids.h"
#include "platform/loop/Clock.h"

namespace Hardware::PcieSwitch {
struct BridgeConfig;
}

namespace Tarnwell::PM853x {

class SwitchDriver;

class EventSummaryMonSm : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(State, U8, (EventSummaryInitializing, 0), (EventSummaryQueryWait, 1),
                   (EventSummaryPollWait, 2), (EventSummaryFailed, 3), (EventSummaryFinished, 4));

  explicit EventSummaryMonSm(const SwitchDriver* switchDriver);
  NUBO_CREATOR(EventSummaryMonSm);

  NUBO_HANDLED_ATTRIBUTE(State, state, handleState, State::EventSummaryInitializing);

  /// Ends in EventSummaryFinished once one last query has succeeded; at once, if the monitor has
  /// failed.
  void startFinish();

  /// Whether the switch answered the last query, if only with an error.
  bool answered() const;

 private:
  const Nubo::String& name() const;

  void handleState();
  void handleTimer();
  void requestQuery();
  void handleQueryCompletion();
  void handlePortEvents(Microsemi::PhyPortId port, U32 events) const;
  void handleCreditTimeout(Microsemi::PhyPortId port,
                           const Hardware::PcieSwitch::BridgeConfig* bridge) const;
  void pollWait();
  void fail();

  const SwitchDriver* switchDriver_;
  Oxel::Timer timer_{this, &EventSummaryMonSm::handleTimer};
  Microsemi::MRPC::Requester requester_{this, &EventSummaryMonSm::handleQueryCompletion};
  bool finishing_ = false;
};

}  // namespace Tarnwell::PM853x
