/*
 * Moves a port between bindings and brings its link up and down over simulated time. A move is
 * planned first and carried out later, and the link follows the bridge's link control unless it is
 * forced. linkUp_ is the present state and linkHeadingUp_ the one being approached. Plans are
 * keyed by the addresses of binding_ and linkUp_, so a move and a link change can be cancelled
 * separately.
 */
#include "sim/Port.h"

#include "sim/Switch.h"
#include "sim/Trace.h"

namespace Sim {
namespace {

constexpr Nubo::Duration trainingTime = 0.02;
constexpr Nubo::Duration linkDownTime = 0.002;
constexpr U16 activeLinkStatus = Gas::Header::linkActive | 4 << 4 | 3;  // Four lanes at 8 GT/s.
constexpr std::size_t recorderDepth = 255;

// Ticks start at bit 15, rate at 13, major at 7 and minor at 3: (1, 2, 0, 250) packs to 0x7D0090.
constexpr U32 logEntry(U32 major, U32 minor, U32 rate, U32 ticks) {
  return ticks << 15 | rate << 13 | major << 7 | minor << 3;
}

// Detect, Polling, Config, L0; and Recovery, Disable.
constexpr std::array comingUp{logEntry(0, 4, 0, 45000), logEntry(1, 2, 0, 250),
                              logEntry(2, 9, 0, 40), logEntry(3, 1, 2, 900)};
constexpr std::array goingDown{logEntry(4, 1, 2, 0x1FFFF), logEntry(5, 1, 2, 12)};

}  // namespace

std::optional<Binding> Port::binding() const {
  chip_.agenda().catchUp();
  return binding_;
}

bool Port::isBoundTo(U8 partition) const {
  const auto bound = binding();
  return bound && bound->partition == partition;
}

bool Port::linkUp() const {
  chip_.agenda().catchUp();
  return linkUp_;
}

void Port::bindingIs(std::optional<Binding> binding) {
  chip_.agenda().catchUp();
  // Otherwise a move or link change planned earlier would still arrive and overwrite the new
  // state.
  chip_.agenda().cancel(&binding_);
  chip_.agenda().cancel(&linkUp_);
  moving_ = false;
  // Clears the old bridge's status, so it has to precede the new binding_.
  showLink(false);
  binding_ = binding;
  if (binding) chip_.handleBinding(*binding);
  linkUp_ = linkHeadingUp_ = linkWanted();
  showLink(linkUp_);
  chip_.agenda().onChange();
}

void Port::forcedLinkIs(std::optional<bool> up) {
  chip_.agenda().catchUp();
  forcedLink_ = up;
  // A forced state applies at once; without one, the link goes back to following link control,
  // with the usual delay.
  if (up) linkIs(*up);
  followLinkControl();
}

void Port::reset() {
  binding_.reset();
  moving_ = false;
  linkUp_ = linkHeadingUp_ = linkWanted();
  events = 0;
  clearTrainingLog();
}

void Port::startMove(std::optional<Binding> target) {
  moving_ = true;
  target_ = target;
  chip_.agenda().plan(&binding_, bindTime, [this] { move(target_); });
  if (isBoundTo(chip_.peerPartition())) chip_.handleLeavingPeer(*this);
}

void Port::move(std::optional<Binding> target) {
  moving_ = false;
  if (binding_) {
    linkIs(forcedLink_.value_or(false));
    // Needed besides linkIs, which writes nothing if the link does not change, as with one forced
    // up.
    showLink(false);
    narrate("unbound from " + chip_.partitionText(binding_->partition));
  }
  binding_ = target;
  if (binding_) {
    chip_.handleBinding(*binding_);
    showLink(linkUp_);
    narrate("bound to " + chip_.partitionText(binding_->partition));
  }
  followLinkControl();
  chip_.agenda().onChange();
}

bool Port::linkWanted() const {
  if (forcedLink_) return *forcedLink_;
  if (!binding_) return false;
  const auto control = chip_.peek<U16>(chip_.bridgeHeader(*binding_) + Gas::Header::linkControl);
  return (control & Gas::Header::linkDisable) == 0;
}

void Port::followLinkControl() {
  const bool up = linkWanted();
  // A change already on its way is not planned again, which would restart its delay.
  if (std::exchange(linkHeadingUp_, up) == up) return;
  chip_.agenda().plan(&linkUp_, up ? trainingTime : linkDownTime, [this, up] { linkIs(up); });
}

void Port::linkIs(bool up) {
  chip_.agenda().cancel(&linkUp_);
  linkHeadingUp_ = up;
  if (std::exchange(linkUp_, up) == up) return;
  showLink(up);
  for (const U32 entry : up ? std::span<const U32>(comingUp) : goingDown) recordTraining(entry);
  narrate(up ? "link up" : "link down");
  chip_.agenda().onChange();
}

void Port::showLink(bool up) {
  if (!binding_) return;
  chip_.poke<U16>(chip_.bridgeHeader(*binding_) + Gas::Header::linkStatus,
                  up ? activeLinkStatus : 0);
}

void Port::recordTraining(U32 entry) {
  // The oldest entry makes room, and rolledOver_ stays set until the log is cleared.
  if (trainingLog_.size() == recorderDepth) {
    trainingLog_.erase(trainingLog_.begin());
    rolledOver_ = true;
  }
  trainingLog_.push_back(entry);
}

void Port::clearTrainingLog() {
  trainingLog_.clear();
  rolledOver_ = false;
}

void Port::narrateOwner() const {
  const auto owner = binding();
  // Upstream ports, at logical port 0, and ports without a label are passed over.
  if (label.empty() || (owner && owner->logicalPort == 0)) return;
  if (!owner) return narrate("is unbound");
  narrate(fmt::format("belongs to {}, link {}", chip_.partitionText(owner->partition),
                      linkUp_ ? "up" : "down"));
}

void Port::narrate(const Nubo::String& what) const {
  TRACE(1, "{}: port {}{} {}", chip_.name(), id_, label.empty() ? "" : " (" + label + ")", what);
}

}  // namespace Sim
