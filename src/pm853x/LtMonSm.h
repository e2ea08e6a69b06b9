// Copies the firmware's log of one bound port's link training (LTSSM) into the binary trace. The
// port-binding machine owns it, and lets it finish before it unbinds the port.
#pragma once

#include "chip/mrpc/Requester.h"
#include "platform/loop/Clock.h"

namespace Tarnwell::PM853x {

class BridgeDriver;

class LtMonSm : public Nubo::Node {
 public:
  NUBO_NESTED_ENUM(State, U8, (ltMonInitializing, 0), (ltMonBasicConfigWait, 1),
                   (ltMonResetWait, 2), (ltMonModeConfigWait, 3), (ltMonLinkStatWait, 4),
                   (ltMonStatusWait, 5), (ltMonLogDumpWait, 6), (ltMonPollWait, 7),
                   (ltMonFailed, 8), (ltMonFinished, 9));

  explicit LtMonSm(const BridgeDriver* bridgeDriver);
  NUBO_CREATOR(LtMonSm);

  NUBO_HANDLED_ATTRIBUTE(State, state, handleState, State::ltMonInitializing);

  /// Dumps what is left in the log and ends in ltMonFinished: inside this call, if it has failed.
  void startFinish();

 private:
  const Nubo::String& name() const;
  U8 phyPortId() const;

  void handleState();
  void handleTimer();

  void requestBasicConfig();
  void requestReset();
  void requestModeConfig();
  void requestLnkStat();
  void requestStatus();
  void requestLogDump(U8 logNum);
  void send(const Nubo::Ptr<Microsemi::MRPC::Request>& request, State waitState);

  void handleCompletion();
  void traceCompletion() const;
  void handleLnkStatCompletion();
  void handleStatusCompletion();
  void handleLogDumpCompletion();

  void pollWait();
  void fail();

  const BridgeDriver* bridgeDriver_;
  Oxel::Timer timer_{this, &LtMonSm::handleTimer};
  Microsemi::MRPC::Requester requester_{this, &LtMonSm::handleCompletion};
  bool finishing_ = false;
  unsigned dumpsInARow_ = 0;
};

}  // namespace Tarnwell::PM853x
