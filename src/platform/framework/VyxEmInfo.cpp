#include "platform/framework/VyxEmInfo.h"

#include <map>

namespace VyxEm {
namespace {

std::map<U16, Nubo::String> modes;
const Nubo::Publisher<U16> modeChanged{nullptr};

}  // namespace

void localRedundancyModeIs(U16 slot, const Nubo::String& mode) {
  if (std::exchange(modes[slot], mode) != mode) modeChanged.publish(slot);
}

VyxEmInfo::VyxEmInfo(Nubo::String name, U16 slot, bool wantsEvents)
    : name_(std::move(name)), slot_(slot) {
  if (!wantsEvents) return;
  modeChanged_ = modeChanged.subscriberAdd(this, [this](U16 changed) {
    if (changed == slot_) kernelEvent_.publish(slot_);
  });
}

Nubo::String VyxEmInfo::localRedundancyMode() const { return modes[slot_]; }

}  // namespace VyxEm
