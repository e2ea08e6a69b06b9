// The roads into a simulated switch: BAR 0 and BAR 2 of its management endpoint, and the BARs of
// the devices whose ports are in the local partition.
#include <algorithm>

#include "sim/Switch.h"
#include "sim/Trace.h"

namespace Sim {
namespace {

// Stands in where nothing answers, since a failed PCI Express read gives the host all ones.
class DeadWindow : public Fru::HamImpl {
 public:
  explicit DeadWindow(const Fru::PciWindow& window) : HamImpl(window.name, window.size) {}

 private:
  U64 load(U32 /*offset*/, unsigned /*width*/) override { return allOnes; }
  void store(U32 /*offset*/, unsigned /*width*/, U64 /*value*/) override {}
};

Nubo::String resourceOf(unsigned bar) { return fmt::format("resource{}", bar); }

}  // namespace

// Every access finds its way anew: reach() asks whether the switch is there, and deviceAt() which
// device answers now. A window opened before a port moves therefore starts or stops working with
// the move. It holds the shared cell and not the switch, which may be gone before it.
class Switch::Window : public Fru::HamImpl {
 public:
  enum class Target { Gas, Ntb, Device };

  Window(const Switch& chip, const Fru::PciWindow& window, Target target)
      : HamImpl(window.name, window.size), chip_(chip.self_), window_(window), target_(target) {}

 private:
  U64 load(U32 offset, unsigned width) override {
    Switch* chip = reach(offset);
    if (!chip) return allOnes;
    if (target_ == Target::Gas) return chip->get(offset, width);
    const Device* device = deviceAt(*chip, offset, true);
    return device ? device->load(offset, width) : allOnes;
  }

  void store(U32 offset, unsigned width, U64 value) override {
    Switch* chip = reach(offset);
    if (!chip) return;
    if (target_ == Target::Gas) return chip->store(offset, width, value);
    if (Device* device = deviceAt(*chip, offset, false)) device->store(offset, width, value);
  }

  /// Makes `offset` one into the BAR, and returns the switch if it answers there.
  Switch* reach(U32& offset) const {
    Switch* chip = *chip_;
    // A window may begin inside the BAR: at window offset 0x1000, an access at 0x10 is one at
    // 0x1010.
    offset += window_.offset;
    if (!chip || chip->absent || !chip->powered) return nullptr;
    // Only BAR 0 is bounded here; for BAR 2, translate() decides what lies behind an offset.
    return target_ != Target::Gas || offset < Gas::size ? chip : nullptr;
  }

  Device* deviceAt(Switch& chip, U32& offset, bool reading) const {
    // Bindings and links change with time, so changes that are due must take effect before a
    // device is chosen.
    chip.agenda().catchUp();
    return target_ == Target::Ntb ? chip.deviceBehindNtb(offset, reading)
                                  : chip.localDevice(window_);
  }

  std::shared_ptr<Switch*> chip_;
  Fru::PciWindow window_;
  Target target_;
};

Nubo::Ptr<Fru::HamImpl> deadWindow(const Fru::PciWindow& window) {
  return Nubo::make<DeadWindow>(window);
}

void Switch::plugIn() {
  // Captures the cell by value, so that the provider outlasts the switch and then hands out dead
  // windows.
  Fru::windowProviderIs([self = self_](const Fru::PciWindow& window) {
    const auto opened = *self ? (*self)->open(window) : nullptr;
    return opened ? opened : deadWindow(window);
  });
}

Nubo::Ptr<Fru::HamImpl> Switch::open(const Fru::PciWindow& window) {
  const auto to = [&](Window::Target target) { return Nubo::make<Window>(*this, window, target); };
  if (window.address == managementEndpoint()) {
    if (window.resource == resourceOf(0)) return to(Window::Target::Gas);
    if (window.resource == resourceOf(2)) return to(Window::Target::Ntb);
  }
  // The address alone is enough to open a window; whether the port is bound here and its link is
  // up is asked at each access by localDevice().
  for (const auto& [name, device] : devices_) {
    if (device.localAddress == window.address) return to(Window::Target::Device);
  }
  return nullptr;
}

Device* Switch::localDevice(const Fru::PciWindow& window) {
  for (auto& [name, device] : devices_) {
    const Port& uplink = port(device.port);
    if (device.localAddress == window.address && window.resource == resourceOf(device.barIndex) &&
        uplink.isBoundTo(partition()) && uplink.linkUp()) {
      return &device;
    }
  }
  return nullptr;
}

Device* Switch::deviceBehindNtb(U32& offset, bool reading) {
  const auto lost = [&](std::string_view why) -> Device* {
    TRACE(0, "{}: an access at {:#x} of BAR 2 is lost: {}", name(), offset, why);
    return nullptr;
  };
  const auto isSet = [&](U32 where, U16 bit) { return (peek<U16>(where) & bit) != 0; };

  const auto address = ntb_.translate(offset);
  if (!address) return lost("no window is configured there");
  // The request enters the peer's partition as one of its endpoint's.
  if (!isSet(endpointHeader(peerPartition()) + Gas::Header::command, Gas::Header::busMaster)) {
    return lost("the peer's endpoint is not a bus master");
  }

  const auto found = std::ranges::find_if(devices_, [&](const auto& entry) {
    // Unsigned, so one comparison checks both ends: 0x10 above the base gives 0x10, and 0x10 below
    // it wraps to a huge number that is out of range.
    return *address - entry.second.peerBase < DeviceRegs::barSize;
  });
  if (found == devices_.end()) return lost("no device has the address");
  Device& device = found->second;
  const Port& uplink = port(device.port);
  const auto binding = uplink.binding();
  if (!binding || binding->partition != peerPartition() || !uplink.linkUp()) {
    return lost("the device has no link to the peer's partition");
  }
  // A write needs no completion and gets through. layOutPartition() sets this redirect in each
  // downstream bridge with 0x1D, so reads fail until it is cleared.
  if (reading &&
      isSet(bridgeHeader(*binding) + Gas::Header::acsControl, Gas::Header::completionRedirect)) {
    return lost("the completion is redirected to the peer");
  }
  // Changed last, so that lost() above still reports the offset in BAR 2.
  offset = static_cast<U32>(*address - device.peerBase);
  return &device;
}

}  // namespace Sim
