// The interface of the plug-ins that see a device through a switchover: they quiesce it while it
// is still the other supervisor's, and put it back to work once it is ours.
#pragma once

#include "platform/fru/HamImpl.h"
#include "platform/state/PcieSwitch.h"

namespace Tarnwell::SsoPlugin {

using NtdPtr = Nubo::Ptr<const Hardware::PcieSwitch::NonTransparentDevice>;

/// Drives one non-transparent device. `registers` is its BAR, and is valid only during the call.
class NtdDriver : public Nubo::Node {
 public:
  const NtdPtr& ntd() const { return ntd_; }

  virtual bool acquire(const Nubo::Ptr<Fru::HamImpl>& registers) = 0;
  virtual bool release(const Nubo::Ptr<Fru::HamImpl>& registers) = 0;

 protected:
  explicit NtdDriver(NtdPtr ntd) : ntd_(std::move(ntd)) {}

 private:
  NtdPtr ntd_;
};

class DriverFactory : public Nubo::Node {
 public:
  /// Null for a device that needs no driver.
  virtual Nubo::Ptr<NtdDriver> makeDriver(const NtdPtr& ntd) = 0;
};

/// Where the plug-ins register their factories.
class PluginContext : public Nubo::Node {
 public:
  /// Null when no plug-in knows the type.
  Nubo::Ptr<DriverFactory> factory(Inventory::NonTransparentDeviceType type) const;
  void factoryIs(Inventory::NonTransparentDeviceType type, Nubo::Ptr<DriverFactory> factory);

 private:
  std::map<Inventory::NonTransparentDeviceType, Nubo::Ptr<DriverFactory>> factory_;
};

struct PluginLoader {
  /// Lets each plug-in register with `context`. An empty `directory` stands for the default one.
  static void loadPlugins(const Nubo::Ptr<PluginContext>& context, const Nubo::String& directory);
};

}  // namespace Tarnwell::SsoPlugin

/// What a plug-in of this family exports.
extern "C" void SsoPluginMain(Tarnwell::SsoPlugin::PluginContext& context);
