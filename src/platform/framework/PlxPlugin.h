// The interface of the plug-ins that stop the DMA of devices before their ports are moved. They
// find the devices, and a window to reach them through, in the context of the default loader.
#pragma once

#include "platform/framework/Plugin.h"
#include "platform/fru/HamImpl.h"
#include "platform/state/PcieSwitch.h"

/// What a plug-in of this family exports.
extern "C" void PlxPluginMain();

namespace PlxPlugin {

/// One BAR of a device, as the other supervisor has placed it.
struct Resource {
  U8 index = 0;
  U64 base = 0;
  U64 size = 0;

  bool operator==(const Resource&) const = default;
  bool isEq(const Resource& other) const { return *this == other; }
};

NUBO_ENUM(Result, U8, (none, 0), (success, 1), (failure, 2));

/// A view into the other supervisor's partition that shows one resource at a time.
class NtbWindow : public Nubo::Node {
 public:
  /// Its offsets are offsets into the resource that was mapped last.
  const Nubo::Ptr<Fru::HamImpl>& hamImpl() const { return hamImpl_; }

  /// Blocks until the window shows `resource`. After false, the window must not be used.
  virtual bool map(const Resource& resource) = 0;

 protected:
  explicit NtbWindow(Nubo::Ptr<Fru::HamImpl> hamImpl) : hamImpl_(std::move(hamImpl)) {}

 private:
  Nubo::Ptr<Fru::HamImpl> hamImpl_;
};

class Device : public Nubo::Node {
 public:
  Device(Nubo::String name, U8 barIndex, Inventory::NonTransparentDeviceType type)
      : name_(std::move(name)), barIndex_(barIndex), type_(type) {}

  const Nubo::String& name() const { return name_; }
  /// The BAR that holds its registers. There need not be a resource of that index.
  U8 barIndex() const { return barIndex_; }
  Inventory::NonTransparentDeviceType type() const { return type_; }

  /// By index.
  const std::map<U8, Resource>& resource() const { return resource_; }
  void resourceIs(const Resource& resource) { resource_[resource.index] = resource; }

 private:
  Nubo::String name_;
  U8 barIndex_;
  Inventory::NonTransparentDeviceType type_;
  std::map<U8, Resource> resource_;
};

/// One run of the plug-ins over the devices of one switch.
class PluginContext : public Nubo::Node {
 public:
  explicit PluginContext(Nubo::Ptr<NtbWindow> ntbWindow) : ntbWindow_(std::move(ntbWindow)) {}

  const Nubo::Ptr<NtbWindow>& ntbWindow() const { return ntbWindow_; }

  const std::vector<Nubo::Ptr<Device>>& device() const { return device_; }
  Nubo::Ptr<Device> deviceIs(const Nubo::String& name, U8 barIndex,
                             Inventory::NonTransparentDeviceType type) {
    return device_.emplace_back(Nubo::make<Device>(name, barIndex, type));
  }

  Result result() const { return result_; }
  /// A failure is final, so that one plug-in's success cannot hide another's failure.
  void resultIs(Result result) {
    if (result_ != Result::failure) result_ = result;
  }

 private:
  Nubo::Ptr<NtbWindow> ntbWindow_;
  std::vector<Nubo::Ptr<Device>> device_;
  Result result_ = Result::none;
};

}  // namespace PlxPlugin

namespace Brockle {

struct PluginLoader {
  Nubo::Ptr<PlxPlugin::PluginContext> context;
  Nubo::String directory = Plugin::defaultDirectory;
  /// What a plug-in wants the later ones of the same run to know.
  Nubo::String note;
};

/// The one loader of the process.
PluginLoader& DefaultPluginLoader();

}  // namespace Brockle
