#include "platform/fru/HamImpl.h"

#include "platform/trace/Trace.h"

namespace Fru {
namespace {

const Oxel::TraceHandle traceHandle{"Fru"};

}  // namespace

void HamImpl::open() {
  if (std::exchange(attached_, true)) return;
  const auto failure = attach();
  if (failure.empty()) {
    openSize_ = size_;
  } else {
    TRACE(0, "{} cannot be opened: {}", name_, failure);
    traced_ = true;
  }
}

bool HamImpl::openAndAdmit(U32 offset, unsigned width) {
  open();
  if (U64{offset} + width <= openSize_) return true;
  if (!std::exchange(traced_, true)) {
    TRACE(0, "{} access of {} bytes at {:#x} is outside its {:#x} bytes", name_, width, offset,
          size_);
  }
  return false;
}

}  // namespace Fru
