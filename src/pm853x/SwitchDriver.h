// The chip driver of one PM853x switch, owned by its switch machine. Constructing it brings the
// switch up. What runs on it then depends on the agent's role: the GPIO and event monitors, or, on
// the switchover standby, where the ports still belong to the peer, the switchover stage.
#pragma once

#include "agent/SwitchDriver.h"
#include "chip/types/Ids.h"
#include "platform/runtime/Child.h"
#include "platform/state/Microsemi.h"
#include "pm853x/SwitchoverSmBase.h"

namespace Microsemi {
class MEP;
namespace GAS {
class EventsRegs;
class PartCfg;
}  // namespace GAS
namespace MRPC {
class Driver;
class Svc;
}  // namespace MRPC
}  // namespace Microsemi

namespace Tarnwell {
class Agent;
namespace GPIO {
class GpioDirSm;
}
}  // namespace Tarnwell

namespace Tarnwell::PM853x {

class EventSummaryMonSm;

class SwitchDriver : public Tarnwell::SwitchDriver {
 public:
  /// Raises the range error when the switch reports a partition that cannot exist.
  SwitchDriver(Nubo::Ptr<const Hardware::Microsemi::SwitchConfig> msSwConfig,
               const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>& hwSwConfig,
               const Nubo::Ptr<const Hardware::PciDeviceStatus>& pciBrStatus, SwitchSm* switchSm,
               const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& peerPciDeviceStatusDir);
  ~SwitchDriver() override;
  NUBO_CREATOR(SwitchDriver);

  Agent& agent() const;
  bool isSsoStandbySlice() const;

  /// The local host's partition; undefined when it has none.
  Microsemi::PartId partId() const { return partId_; }
  Microsemi::GAS::EventsRegs& eventsRegs() const { return *eventsRegs_; }
  /// The one command channel of everything that runs on this switch.
  Nubo::Ptr<Microsemi::MRPC::Driver> mrpcDriver() const;
  /// Only on the switchover standby, and only for a switch that can be switched over.
  const Nubo::Ptr<SSO::SwitchoverSmBase>& switchoverSm() const { return switchoverSm_; }
  /// Made on the first role that is not the switchover standby, and kept from then on.
  Nubo::Ptr<EventSummaryMonSm> evtMonSm() const;

  /// Raises the range error for a bridge whose device number is above 31.
  Nubo::Ptr<Tarnwell::BridgeDriver> makeBridgeDriver(
      const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig) override;

  U32 scratchPadReg(U4 index) const override;
  void scratchPadRegIs(U4 index, U32 value) override;

 private:
  void handlePeerPciDeviceStatusDir() override;
  void handleRedundancyStatus();
  void handleRedundancyMode();
  enum class Mark : U8 { unread, set, clear };

  /// Reads the switchover mark once. `answered`: the switch has just answered a command.
  Mark readMark(bool answered = false);
  /// Where a mark that read all ones is read again.
  const char* whenReadAgain() const;
  void powerCycleMarked();
  void takeOverPorts(bool answered);
  void handleEvtMonState();
  void handleSwitchoverState();
  /// From the moment this agent's switchover leaves Ready until it ends.
  bool switchingOver() const;
  bool isActiveSlice() const;

  void initMsSwStatus();
  void maybeInitGpioDirSm();
  void maybeInitEvtMonSm();
  void maybeInitStageSm();
  void maybeInitPortBindSms();
  void runPortBindSms();
  void maybeSwitchoverPending(bool answered);
  void switchoverSmIs(const Nubo::Ptr<SSO::SwitchoverSmBase>& holder);

  Nubo::Ptr<const Hardware::Microsemi::SwitchConfig> msSwConfig_;
  Nubo::Ptr<Microsemi::MEP> mep_;
  Nubo::Ptr<Microsemi::GAS::EventsRegs> eventsRegs_;
  Microsemi::PartId partId_;
  Nubo::Ptr<Microsemi::GAS::PartCfg> partCfg_;  // Null without a partition.

  // As a child, the channel keeps this driver alive while it delivers a completion.
  Nubo::Child<Microsemi::MRPC::Driver> mrpcDriver_{this};
  Nubo::Child<Microsemi::MRPC::Svc> mrpcSvc_{this};
  Nubo::Child<GPIO::GpioDirSm> gpioDirSm_{this};
  Nubo::Child<EventSummaryMonSm> evtMonSm_{this};
  Nubo::Ptr<SSO::SwitchoverSmBase> switchoverSm_;
  bool switchoverEndSeen_ = false;
  // The mark read all ones, which is no answer until the switch has answered a command. It is read
  // again at the event monitor's next query, at the next change of the stages' flag or the role, or
  // as this agent's switchover ends, and decides then what it would have decided before.
  bool markUnread_ = false;
  // This driver's last switchover finished, but the switch has not shown that it took the clear of
  // the mark. A read that finds the mark set clears it. The clear read back as 0, a read that finds
  // the mark clear, or another switchover of this driver ends this.
  bool markOwn_ = false;

  Nubo::Subscription switchoverStateChanged_;
  Nubo::Subscription modeChanged_;
  Nubo::Subscription protocolChanged_;
  Nubo::Subscription switchoverInProgressChanged_;
  Nubo::Subscription evtMonStateChanged_;
};

}  // namespace Tarnwell::PM853x
