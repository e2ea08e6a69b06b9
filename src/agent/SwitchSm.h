// One configured switch. It publishes the switch's status, makes the chip driver once the upstream
// bridge has enumerated, and keeps a bridge machine for each port that has enumerated too. The
// switch directory reactor owns it.
#pragma once

#include "agent/BridgeIndex.h"
#include "agent/BridgeSm.h"
#include "platform/loop/TimerTask.h"
#include "platform/state/Microsemi.h"

namespace Tarnwell {

class Agent;
class SwitchDirSm;
namespace Console {
class ConsoleConfigSm;
}

class SwitchSm : public Nubo::Node {
 public:
  /// The switch's part in one class of the platform's stages.
  class StageSm : public Nubo::Node {
   public:
    const Nubo::String& stageClass() const { return stageClass_; }
    virtual void doStage(const Nubo::String& stage) = 0;

   protected:
    explicit StageSm(Nubo::String stageClass) : stageClass_(std::move(stageClass)) {}

   private:
    Nubo::String stageClass_;
  };

  /// How long a switch may go without a driver before the operator is told.
  static constexpr Nubo::Duration taskDelay = 60.0;

  /// Either directory may be null. For a switch of another family, the machine comes out switched
  /// off.
  SwitchSm(Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> hwSwConfig,
           Nubo::Ptr<const Hardware::Microsemi::SwitchConfig> msSwConfig,
           Nubo::Ptr<const Hardware::PciDeviceStatusDir> pciDeviceStatusDir,
           SwitchDirSm* switchDirSm, const Nubo::Ptr<Kelvo::TaskScheduler>& scheduler,
           Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir);
  NUBO_CREATOR(SwitchSm);
  ~SwitchSm() override;

  const Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig>& hwSwConfig() const {
    return hwSwConfig_;
  }
  const Nubo::Ptr<const Hardware::Microsemi::SwitchConfig>& msSwConfig() const {
    return msSwConfig_;
  }
  const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& pciDeviceStatusDir() const {
    return pciDeviceStatusDir_;
  }
  SwitchDirSm* switchDirSm() const { return switchDirSm_; }
  Agent* agent() const;
  const Nubo::String& name() const { return hwSwConfig_->name(); }

  void peerPciDeviceStatusDirIs(const Nubo::Ptr<const Hardware::PciDeviceStatusDir>& dir);

  /// Null while the upstream bridge has not enumerated.
  Nubo::Ptr<SwitchDriver> switchDriver() const { return switchDriver_.get(); }

  const Nubo::Children<Nubo::String, BridgeSm>& bridgeSm() const { return bridgeSm_; }
  Nubo::Ptr<BridgeSm> bridgeSm(const Nubo::String& name) const { return bridgeSm_.find(name); }

  Nubo::Ptr<StageSm> stageSm(const Nubo::String& stageClass) const {
    return stageSm_.find(stageClass);
  }
  /// Takes the place of any other reactor of its class.
  void stageSmIs(const Nubo::Ptr<StageSm>& sm);
  Nubo::Ptr<StageSm> stageSmDel(const Nubo::String& stageClass) {
    return stageSm_.remove(stageClass);
  }

 private:
  void handleConfigReady();
  void handlePciStatus(const Nubo::String& pciDeviceName);
  void handlePeerPciDeviceStatusDir();
  void handleConsoleConfig();
  void handleTimeout() const;

  void initHwSwStatus();
  Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchStatus> findOrMakeHwSwStatus() const;

  void initUpstreamPciBrStatus();
  void initSwitchDriver();
  Nubo::Ptr<SwitchDriver> makeSwitchDriver();
  void switchDriverIs(const Nubo::Ptr<SwitchDriver>& driver);

  void resetBridgeSm();
  void initBridgeSm(const Nubo::String& bridgeName);
  void bridgeSmIs(const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig,
                  const Nubo::Ptr<Hardware::PcieSwitch::BridgeStatus>& hwBrStatus,
                  const Nubo::Ptr<const Hardware::PciDeviceStatus>& pciBrStatus);
  /// Null without a bridge, and for one that has not enumerated.
  Nubo::Ptr<const Hardware::PciDeviceStatus> pciStatusOf(
      const Nubo::Ptr<const Hardware::PcieSwitch::BridgeConfig>& hwBrConfig) const;

  Nubo::Ptr<const Hardware::PcieSwitch::PcieSwitchConfig> hwSwConfig_;
  Nubo::Ptr<const Hardware::Microsemi::SwitchConfig> msSwConfig_;
  Nubo::Ptr<const Hardware::PciDeviceStatusDir> pciDeviceStatusDir_;
  SwitchDirSm* switchDirSm_;
  Nubo::Ptr<const Hardware::PciDeviceStatusDir> peerPciDeviceStatusDir_;
  Nubo::Ptr<Hardware::PcieSwitch::PcieSwitchStatus> hwSwStatus_;
  Nubo::Ptr<const Hardware::PciDeviceStatus> upstreamPciBrStatus_;
  BridgeIndex bridgeIndex_{hwSwConfig_};

  Nubo::Child<SwitchDriver> switchDriver_{this};
  Nubo::Children<Nubo::String, BridgeSm> bridgeSm_{this};
  Nubo::Children<Nubo::String, StageSm> stageSm_{this};
  Nubo::Child<Console::ConsoleConfigSm> consoleConfigSm_{this};
  Nubo::Child<Kelvo::TimerTask> timerTask_{this};

  Nubo::Subscription configReadyChanged_;
  Nubo::Subscription consoleConfigChanged_;
  Nubo::Subscription pciStatusChanged_;
  Nubo::Subscription timedOut_;
};

}  // namespace Tarnwell
