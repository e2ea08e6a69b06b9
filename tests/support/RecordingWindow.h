// A window in front of another, for the tests in which the width and order of accesses matter.
#pragma once

#include <fmt/format.h>

#include <vector>

#include "platform/fru/HamImpl.h"

namespace Testing {

class RecordingWindow : public Fru::HamImpl {
 public:
  explicit RecordingWindow(const Nubo::Ptr<Fru::HamImpl>& inner)
      : HamImpl(inner->name(), ~U32{0}), inner_(inner) {}

  /// The accesses since the last call, each as "r32 0x804" or "w8 0x1".
  std::vector<Nubo::String> takeAccesses() { return std::exchange(accesses_, {}); }

 protected:
  U64 load(U32 offset, unsigned width) override {
    accesses_.push_back(fmt::format("r{} {:#x}", 8 * width, offset));
    switch (width) {
      case 1: return inner_->read<U8>(offset);
      case 2: return inner_->read<U16>(offset);
      case 4: return inner_->read<U32>(offset);
      default: return inner_->read<U64>(offset);
    }
  }

  void store(U32 offset, unsigned width, U64 value) override {
    accesses_.push_back(fmt::format("w{} {:#x}", 8 * width, offset));
    switch (width) {
      case 1: return inner_->write<U8>(offset, static_cast<U8>(value));
      case 2: return inner_->write<U16>(offset, static_cast<U16>(value));
      case 4: return inner_->write<U32>(offset, static_cast<U32>(value));
      default: return inner_->write<U64>(offset, value);
    }
  }

 private:
  Nubo::Ptr<Fru::HamImpl> inner_;
  std::vector<Nubo::String> accesses_;
};

}  // namespace Testing
