// The reactors that carry the run-time setting of each port, whether it is to be disabled, into the
// bridge status that the bridge machines follow. Each level pairs a configuration with its status:
// the agent owns the directory's reactor, which owns the switches', which own the bridges'.
#pragma once

#include "platform/runtime/Child.h"
#include "platform/state/Dir.h"
#include "platform/state/PcieSwitch.h"

namespace Tarnwell {

class Agent;
class DynamicConfigDirSm;

class BridgeDynamicConfigSm : public Nubo::Node {
 public:
  using Config = Nubo::Ptr<const Hardware::PcieSwitch::BridgeDynamicConfig>;
  using Status = Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus>;

  BridgeDynamicConfigSm(Config hwBrDynamicConfig, Status hwBrStatus);
  NUBO_CREATOR(BridgeDynamicConfigSm);

  const Nubo::String& name() const { return hwBrDynamicConfig_->name(); }
  bool pairs(const Config& config, const Status& status) const {
    return config == hwBrDynamicConfig_ && status == hwBrStatus_;
  }

 private:
  void handleDisableDownstreamPort();

  Config hwBrDynamicConfig_;
  Status hwBrStatus_;
  Nubo::Subscription disableChanged_;
};

class SwitchDynamicConfigSm : public Nubo::Node {
 public:
  using Config = Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchDynamicConfig>;
  using Status = Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchStatus>;

  SwitchDynamicConfigSm(Config hwSwDynamicConfig, Status hwSwStatus,
                        DynamicConfigDirSm* dynamicConfigDirSm);
  NUBO_CREATOR(SwitchDynamicConfigSm);
  /// Has each bridge that was configured decide again.
  ~SwitchDynamicConfigSm() override { bridgeDynConfigSmDelAll(); }

  const Nubo::String& name() const { return hwSwDynamicConfig_->name(); }
  bool pairs(const Config& config, const Status& status) const {
    return config == hwSwDynamicConfig_ && status == hwSwStatus_;
  }

 private:
  void handleBrDynConfig();
  void handleBrDynConfig(const Nubo::String& key);
  void bridgeDynConfigSmIs(const BridgeDynamicConfigSm::Config& hwBrDynamicConfig,
                           const BridgeDynamicConfigSm::Status& hwBrStatus);
  void bridgeDynConfigSmDel(const Nubo::String& bridgeName);
  void bridgeDynConfigSmDelAll();
  /// A bridge machine also asks whether there is a setting at all, which no status flag tells it.
  void notifyBridgeSm(const Nubo::String& bridgeName) const;

  Config hwSwDynamicConfig_;
  Status hwSwStatus_;
  DynamicConfigDirSm* dynamicConfigDirSm_;
  Nubo::Children<Nubo::String, BridgeDynamicConfigSm> bridgeDynConfigSm_{this};
  Nubo::Subscription bridgeChanged_;
  Nubo::Subscription bridgeStatusChanged_;
  Nubo::Subscription statusReadyChanged_;
};

class DynamicConfigDirSm : public Nubo::Node {
 public:
  DynamicConfigDirSm(
      Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchDynamicConfigDir> hwDynamicConfigDir,
      Nubo::Ptr<Oxel::Dir> hwStatusDir, Agent* agent);
  NUBO_CREATOR(DynamicConfigDirSm);

  Agent* agent() const { return agent_; }

 private:
  void handleSwDynConfig();
  void handleSwDynConfig(const Nubo::String& key);
  void switchDynConfigSmIs(const SwitchDynamicConfigSm::Config& hwSwDynamicConfig,
                           const SwitchDynamicConfigSm::Status& hwSwStatus);

  Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchDynamicConfigDir> hwDynamicConfigDir_;
  Nubo::Ptr<Oxel::Dir> hwStatusDir_;
  Agent* agent_;  // Ahead of the children, whose destructors ask for it.
  Nubo::Children<Nubo::String, SwitchDynamicConfigSm> switchDynConfigSm_{this};
  Nubo::Subscription configChanged_;
  Nubo::Subscription statusChanged_;
};

}  // namespace Tarnwell
