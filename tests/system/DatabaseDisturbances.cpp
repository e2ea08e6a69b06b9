// The state database: settings that change, and entities that are added, removed and replaced.
#include "Disturbances.h"

namespace Faults {
namespace {

using namespace Hardware::PcieSwitch;

constexpr std::size_t maxCards = 4;

/// Another entity with the same values, which shares the original's children.
template <class T>
Nubo::Ptr<T> twinOf(const Nubo::Ptr<T>& original) {
  using namespace Oxel;
  // Fields are paired by index, which relies on the original being exactly a T. Values travel as
  // text, so their own types need not be known here.
  auto twin = Nubo::make<T>(original->name());
  for (std::size_t i = 0; i < twin->fields().size(); ++i) {
    const Field* from = original->fields()[i];
    Field* to = twin->fields()[i];
    if (const auto* value = dynamic_cast<const ValueField*>(from)) {
      dynamic_cast<ValueField&>(*to).assign(value->literal().text);
    } else if (const auto* child = dynamic_cast<const ChildField*>(from)) {
      dynamic_cast<ChildField&>(*to).assign(child->entry());
    } else {
      // Whatever is neither a value nor a child must be a collection, or the reference cast
      // throws.
      for (const auto& entry : dynamic_cast<const CollectionField&>(*from).entries()) {
        dynamic_cast<CollectionField&>(*to).assign(entry);
      }
    }
  }
  return twin;
}

/// Takes `entity` out of its place, or puts a twin there, until the repair.
template <class T, class Put, class Remove>
Repair displace(World& world, const Nubo::Ptr<T>& entity, Put put, Remove remove) {
  const bool removed = world.dice.oneIn(2);
  world.note("the {} {} is {}", entity->typeName(), entity->name(),
             removed ? "removed" : "replaced");
  // The repair holds its own copy of the pointer and puts the original back, so values set on a
  // twin meanwhile are lost.
  removed ? remove(entity->name()) : put(twinOf(entity));
  return [=] { put(entity); };
}

/// The last two arguments of displace(), for an entry of an entity's collection.
#define ENTRY_OF(parent, collection)                                       \
  [owner = (parent)](const auto& entry) { owner->collection##Is(entry); }, \
      [owner = (parent)](const Nubo::String& key) { owner->collection##Del(key); }

/// In a directory, an entity of another type can take the place as well.
template <class T>
Repair displaceIn(World& world, const Nubo::Ptr<Oxel::Dir>& dir, const Nubo::Ptr<T>& entity) {
  // Rolled on every call but used only if displace() removes: of 6 calls, on average 3 put a twin,
  // 2 delete the entity and 1 puts a bare directory under its name. The note says "removed" for
  // both of the latter.
  const bool foreign = world.dice.oneIn(3);
  return displace(
      world, entity, [dir](const auto& entry) { dir->entityIs(entry); },
      [dir, foreign](const Nubo::String& name) {
        if (foreign) return dir->entityIs(Nubo::make<Oxel::Dir>(name));
        dir->deleteEntity(name);
      });
}

/// What has the agent read a switch's configuration, and publish its status, afresh.
void announce(Card& card) {
  // The flag may be true already, so it drops first to make the second call a change.
  card.sw.config->configReadyIs(false);
  card.sw.config->configReadyIs(true);
}

// No repair takes the card away again. Pending repairs hold references to cards, so adding one
// must not move the others.
Repair addSwitch(World& world, Card& /*card*/) {
  if (world.cards.size() < maxCards) world.addCard();
  return {};
}

Repair switchConfig(World& world, Card& card) {
  return displace(world, card.sw.config, ENTRY_OF(world.rig.configDir, pcieSwitchConfig));
}

Repair microsemiConfig(World& world, Card& card) {
  return displace(world, card.sw.msConfig, ENTRY_OF(world.rig.msConfigDir, switchConfig));
}

Repair configNotReady(World& world, Card& card) {
  world.note("{}: the configuration is not ready", card.sw.name);
  const auto& config = card.sw.config;
  config->configReadyIs(false);
  // Half the time the configuration becomes ready again under a new generation, otherwise under
  // the one it had.
  if (world.dice.oneIn(2)) config->genIdIs(config->genId() + 1);
  return [config] { config->configReadyIs(true); };
}

Repair bridgeConfig(World& world, Card& card) {
  const auto bridge = card.sw.config->bridge(world.dice.among(card.ports).bridge);
  world.note("{}: {} is not configured", card.sw.name, bridge->name());
  card.sw.config->bridgeDel(bridge->name());
  // Without this, the agent gets the deletion alone; with it, it also reads the configuration
  // afresh while the bridge is gone.
  if (world.dice.oneIn(2)) announce(card);
  return [&card, bridge] {
    // The bridge goes back first, so that the configuration announced next includes it.
    card.sw.config->bridgeIs(bridge);
    announce(card);
  };
}

Repair switchStatus(World& world, Card& card) {
  const auto status = card.sw.status();
  if (!status) return {};
  // The repair returned here is not used: instead of putting the old status back, the agent is
  // made to publish one.
  displaceIn(world, world.rig.statusDir, status);
  return [&card] { announce(card); };
}

Repair portConfig(World& world, Card& card) {
  Port& port = world.dice.among(card.ports);
  const auto config = card.sw.portConfig(port.bridge);
  // displace() acts at once, as the closure is made. togglePort has no claim and can change the
  // port in the meantime, so port.disabled is read only at the repair: a port disabled while its
  // configuration was out gets it back as disabled.
  return
      [&port, config, putBack = displace(world, config, ENTRY_OF(card.sw.dynamicConfig, bridge))] {
        config->disableDownstreamPortIs(port.disabled);
        putBack();
      };
}

Repair dynamicConfig(World& world, Card& card) {
  return displace(world, card.sw.dynamicConfig,
                  ENTRY_OF(world.rig.dynamicConfigDir, pcieSwitchDynamicConfig));
}

// Displaces the whole directory. Its claim names no switch, so it happens once at a time whichever
// card was drawn, yet can overlap with the disturbances of a single switch's dynamic
// configuration.
Repair sliceDynamicConfig(World& world, Card& /*card*/) {
  if (!world.isSlice()) return {};
  return displaceIn(world, world.rig.database->createDir("hardware/pcieSwitch/dynamicConfig/slice"),
                    world.rig.dynamicConfigDir);
}

Repair pinInit(World& world, Card& card) {
  return displace(world, world.dice.among(card.pins).init, ENTRY_OF(card.sw.config, pinInit));
}

Repair pinConfig(World& world, Card& card) {
  Pin& pin = world.dice.among(card.pins);
  const auto config = world.rig.pinConfig(pin.name());
  if (!config) return {};
  // As in portConfig(), the original catches up with a togglePin() made meanwhile before it goes
  // back.
  return [&pin, config, putBack = displaceIn(world, world.rig.gpioConfigDir, config)] {
    config->valueIs(pin.value);
    putBack();
  };
}

Repair pinStatus(World& world, Card& card) {
  const auto& init = world.dice.among(card.pins).init;
  const auto status = world.rig.pinStatus(init->name());
  if (!status) return {};
  displaceIn(world, world.rig.gpioStatusDir, status);
  // The status is published when the pin is configured, and at no other time.
  return [&card, init] {
    // Taking the pin out and adding it again configures it anew. In between, whatever holds the
    // status's place, a twin or a foreign directory, is cleared away.
    card.sw.config->pinInitDel(init->name());
    card.rig.gpioStatusDir->deleteEntity(init->name());
    card.sw.config->pinInitIs(init);
  };
}

/// The upstream bridge, a downstream one or a device.
Nubo::String someFunction(World& world, Card& card) {
  if (world.dice.oneIn(3)) return card.sw.pciName("usp");
  // With devices, the three kinds are equally likely; without, no second roll is made and a
  // downstream bridge has two chances in three.
  if (!card.devices.empty() && world.dice.oneIn(2)) {
    return card.sw.pciName(world.dice.among(card.devices));
  }
  return card.sw.pciName(world.dice.among(card.ports).bridge);
}

Repair vanishingFunction(World& world, Card& card) {
  const auto name = someFunction(world, card);
  world.note("{} is not enumerated", name);
  world.rig.chassis.withheldIs(name, true);
  return [&world, name] { world.rig.chassis.withheldIs(name, false); };
}

Repair reenumeratedFunction(World& world, Card& card) {
  // Empty while the function has no status, and then there is nothing to replace.
  const auto status = world.rig.pciStatusDir->pciDeviceStatus(someFunction(world, card));
  if (!status) return {};
  world.note("{} is enumerated anew", status->name());
  world.rig.pciStatusDir->pciDeviceStatusIs(twinOf(status));
  return {};
}

Repair peerFunction(World& world, Card& card) {
  const auto& dir = world.rig.peerPciStatusDir;
  // There may be no peer directory, or no such function in it; the empty repair then leaves
  // nothing pending.
  const auto status = dir ? dir->pciDeviceStatus(someFunction(world, card)) : nullptr;
  return status ? displace(world, status, ENTRY_OF(dir, pciDeviceStatus)) : Repair();
}

// A weight is the number of lots an entry gets in draw(). Entries with the same claim exclude each
// other on one switch: while switchConfig lasts, bridgeConfig is turned down there, so neither
// repair upsets the other. The four entries without a claim return no repair and hold nothing.
constexpr auto disturbances = std::to_array<Disturbance>({
    {togglePort, 4},
    {togglePin, 2},
    {addSwitch, 1},
    {switchConfig, 2, "configuration of {}"},
    {microsemiConfig, 2, "Microsemi configuration of {}"},
    {configNotReady, 2, "configuration of {}"},
    {bridgeConfig, 1, "configuration of {}"},
    {switchStatus, 1, "configuration of {}"},
    {portConfig, 2, "dynamic configuration of {}"},
    {dynamicConfig, 1, "dynamic configuration of {}"},
    {sliceDynamicConfig, 1, "dynamic configuration of the slice"},
    {pinInit, 2, "pins of {}"},
    {pinConfig, 2, "pin configuration of {}"},
    {pinStatus, 1, "pins of {}"},
    {vanishingFunction, 4, "enumeration of {}"},
    {reenumeratedFunction, 4},
    {peerFunction, 1, "peer's enumeration of {}"},
});

}  // namespace

Repair togglePort(World& world, Card& card) {
  Port& port = world.dice.among(card.ports);
  // Noted before the change, hence the inverted wording: a port still disabled here is about to be
  // enabled.
  world.note("{}: {} is {}", card.sw.name, port.bridge, port.disabled ? "enabled" : "disabled");
  card.portDisabledIs(port, !port.disabled);
  return {};
}

Repair togglePin(World& world, Card& card) {
  Pin& pin = world.dice.among(card.pins);
  // Draws 0 to 31, possibly the value the pin has already. The note comes afterwards, since it
  // reads the new value from the pin.
  card.pinValueIs(pin, world.dice.below(32));
  world.note("{} is to be {:#x}", pin.name(), pin.value);
  return {};
}

// draw() keeps pointers to the entries, so the array behind the span must last as long as the
// program.
std::span<const Disturbance> databaseDisturbances() { return disturbances; }

}  // namespace Faults
