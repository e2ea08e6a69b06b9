// A simulated PCIe switch, register by register, behind the platform's register windows. It has two
// partitions, this supervisor's and the peer's, each with an upstream bridge, a management endpoint
// and 32 downstream bridges. It follows the clock whether or not the event loop runs.
//
//   Sim::Switch chip;   // Its management endpoint is 0000:03:00.1.
//   chip.plugIn();      // New register windows now lead to it.
#pragma once

#include <concepts>
#include <map>
#include <memory>
#include <set>

#include "platform/fru/PciHam.h"
#include "sim/Device.h"
#include "sim/Firmware.h"
#include "sim/Mailbox.h"
#include "sim/Ntb.h"

namespace Sim {

struct Pin {
  enum class Direction : U8 { Output, Input, BiDi };

  Direction direction = Direction::Input;
  bool inverted = false;
  bool value = false;
  Nubo::String label{};
};

struct Layout {
  Nubo::String name = "switch";
  /// The management endpoint is function 1 of the same device.
  Inventory::PciAddress upstreamBridge{0, 3, 0, 0};
  U8 partition = 1;
  U8 peerPartition = 2;
};

/// A window that reads all ones and ignores writes.
Nubo::Ptr<Fru::HamImpl> deadWindow(const Fru::PciWindow& window);

class Switch {
 public:
  static constexpr U8 portCount = 48;
  static constexpr U8 downstreamBridges = 32;
  static constexpr U32 firmwareVersion = 0x01080069;
  static constexpr U32 configVersion = 0x10;

  explicit Switch(Layout layout = {});
  Switch(const Switch&) = delete;
  Switch& operator=(const Switch&) = delete;
  ~Switch();

  const Nubo::String& name() const { return layout_.name; }
  const Inventory::PciAddress& upstreamBridge() const { return layout_.upstreamBridge; }
  Inventory::PciAddress managementEndpoint() const;
  U8 partition() const { return layout_.partition; }
  U8 peerPartition() const { return layout_.peerPartition; }

  /// Makes this the only hardware behind new register windows.
  void plugIn();
  /// Null unless the function is the switch's or a device's. A window may outlive the switch.
  Nubo::Ptr<Fru::HamImpl> open(const Fru::PciWindow& window);

  Agenda& agenda() { return agenda_; }
  Mailbox& mailbox() { return mailbox_; }
  Ntb& ntb() { return ntb_; }
  Port& port(U8 id) { return ports_.at(id); }
  std::span<Port> ports() { return ports_; }
  Pin& pin(U16 id) { return pins_[id]; }
  /// By PCI device name.
  std::map<Nubo::String, Device>& devices() { return devices_; }
  Device& device(const Nubo::String& name) { return devices_.at(name); }

  U16 pinCount = 960;
  /// An absent switch reads all ones and ignores writes, as do the devices behind it.
  bool absent = false;
  /// The same, while the chassis cycles the power.
  bool powered = true;
  /// Otherwise a request to clear the events stays unanswered.
  bool clearsEvents = true;
  /// The offsets in the global address space at which the host's writes are lost.
  std::set<U32> deafRegisters;
  /// How many of the host's next writes at each offset in the global address space are lost.
  std::map<U32, unsigned> lostWrites;
  /// At which of the host's next writes at each offset the switch goes away, losing that write.
  std::map<U32, unsigned> awayAtWrite;

  /// The global address space, without the effects of the host's accesses.
  template <std::unsigned_integral T>
  T peek(U32 offset) {
    return static_cast<T>(get(offset, sizeof(T)));
  }
  template <std::unsigned_integral T>
  void poke(U32 offset, std::type_identity_t<T> value) {
    put(offset, sizeof(T), value);
  }

  /// Where the configuration header of a port function lies in the global address space.
  U32 bridgeHeader(Binding binding) const { return Gas::header(bridgeInstance(binding)); }
  U32 endpointHeader(U8 partition) const { return Gas::header(endpointInstance(partition)); }

  /// As after a power cycle: no bindings, no events, empty scratch pads, outputs low, devices idle.
  /// The wiring and every fault that was set up stay.
  void reset();

 private:
  friend class Firmware;
  friend class Ntb;
  friend class Port;
  class Window;

  U32 endpointInstance(U8 partition) const;
  U32 bridgeInstance(Binding binding) const;
  Nubo::String partitionText(U8 partition) const;

  void layOutPartition(U8 partition);
  void layOutFunction(U32 header, U32 portType);
  void handleBinding(Binding binding);
  void handleLeavingPeer(const Port& port);

  U64 get(U32 offset, unsigned width);
  void put(U32 offset, unsigned width, U64 value);
  void store(U32 offset, unsigned width, U64 value);
  void storeInHeader(U32 offset, unsigned width, U64 value);
  void storeEventControl(U64 value);

  /// The device that answers, if any. `offset` comes back as the offset into its BAR.
  Device* deviceBehindNtb(U32& offset, bool reading);
  Device* localDevice(const Fru::PciWindow& window);

  Layout layout_;
  std::shared_ptr<Switch*> self_ = std::make_shared<Switch*>(this);  // Shared with the windows.
  Agenda agenda_;
  Memory memory_;
  Mailbox mailbox_;
  Ntb ntb_{*this};
  std::vector<Port> ports_;
  std::map<U16, Pin> pins_;
  std::map<Nubo::String, Device> devices_;
};

}  // namespace Sim
