// The access object of a register window. Every access reaches the device when it is called, once,
// with exactly the width asked for. One that lies outside the window, or meets a window that could
// not be opened, reads all ones and writes nothing; the first of them is traced.
#pragma once

#include <concepts>

#include "platform/runtime/Node.h"

namespace Fru {

class HamImpl : public Nubo::Node {
 public:
  const Nubo::String& name() const { return name_; }

  /// T is U8, U16, U32 or U64; `offset` counts bytes from the start of the window.
  template <std::unsigned_integral T>
  T read(U32 offset) {
    return static_cast<T>(admits(offset, sizeof(T)) ? load(offset, sizeof(T)) : ~U64{0});
  }
  template <std::unsigned_integral T>
  void write(U32 offset, std::type_identity_t<T> value) {
    if (admits(offset, sizeof(T))) store(offset, sizeof(T), value);
  }

  /// Sets an attribute of the PCI function, such as "enable".
  virtual void attributeIs(const Nubo::String& /*attribute*/, const Nubo::String& /*value*/) {}

  /// Opens the window now and not at its first access.
  void open();

 protected:
  HamImpl(Nubo::String name, U32 size) : name_(std::move(name)), size_(size) {}

  /// Runs once. Returns why the device cannot be reached, or nothing when it can.
  virtual Nubo::String attach() { return {}; }

  /// `width` is 1, 2, 4 or 8, and the access lies inside the window.
  virtual U64 load(U32 offset, unsigned width) = 0;
  virtual void store(U32 offset, unsigned width, U64 value) = 0;

 private:
  bool admits(U32 offset, unsigned width) {
    return U64{offset} + width <= openSize_ || openAndAdmit(offset, width);
  }
  bool openAndAdmit(U32 offset, unsigned width);

  Nubo::String name_;
  U32 size_;
  U32 openSize_ = 0;  // The size once the window is open.
  bool attached_ = false;
  bool traced_ = false;
};

}  // namespace Fru
