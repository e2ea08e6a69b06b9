// Copies what a switch prints on its serial console into the trace. Nothing is written to it. The
// switch machine owns the ConsoleConfigSm, which owns the reader of the terminal that is open.
#pragma once

#include "platform/loop/FileDescriptor.h"
#include "platform/runtime/Child.h"
#include "platform/state/Microsemi.h"

namespace Tarnwell::Console {

class ConsoleLogSm : public Nubo::Node {
 public:
  explicit ConsoleLogSm(Nubo::Ptr<Oxel::FileDescriptor> fileDesc);
  NUBO_CREATOR(ConsoleLogSm);
  ~ConsoleLogSm() override { close(); }

  /// Null when no console is configured, or it cannot be opened and set up.
  static Nubo::Ptr<ConsoleLogSm> open(const Nubo::String& name, const Nubo::String& path, U32 baud);

 private:
  static bool tcsetup(int fd, U32 baud);

  const Nubo::String& name() const { return fileDesc_->name(); }
  int fd() const { return fileDesc_->descriptor(); }

  void read();
  void close();

  Nubo::Ptr<Oxel::FileDescriptor> fileDesc_;
  Nubo::Subscription readable_;
};

/// Opens the console anew on each change of its configuration, and at no other time.
class ConsoleConfigSm : public Nubo::Node {
 public:
  explicit ConsoleConfigSm(Nubo::Ptr<const Hardware::Microsemi::ConsoleConfig> consoleConfig);
  NUBO_CREATOR(ConsoleConfigSm);

  const Nubo::Ptr<const Hardware::Microsemi::ConsoleConfig>& consoleConfig() const {
    return consoleConfig_;
  }

 private:
  void handleConsoleConfig();

  Nubo::Ptr<const Hardware::Microsemi::ConsoleConfig> consoleConfig_;
  Nubo::Child<ConsoleLogSm> consoleLogSm_{this};
  Nubo::Subscription pathChanged_;
  Nubo::Subscription baudChanged_;
};

}  // namespace Tarnwell::Console
