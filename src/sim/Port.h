// A physical port of a simulated switch: its binding, its link, the recorder of that link's
// training states, and its events. The link is up while the port is bound to a bridge whose Link
// Control does not disable it.
#pragma once

#include <optional>
#include <vector>

#include "platform/runtime/Types.h"

namespace Sim {

class Switch;

/// Logical port 0 is a partition's upstream port; the bridge with device number d is d + 1.
struct Binding {
  U8 partition;
  U8 logicalPort;

  bool operator==(const Binding&) const = default;
};

class Port {
 public:
  Port(Switch& chip, U8 id) : chip_(chip), id_(id) {}

  U8 id() const { return id_; }
  /// What hangs on the port, for the narration.
  Nubo::String label;

  /// How long a bind or an unbind is in progress; Oxel::never for ever.
  Nubo::Duration bindTime = 0.05;
  /// The firmware refuses to bind a disabled port.
  bool disabled = false;

  /// Changes when a bind or an unbind ends.
  std::optional<Binding> binding() const;
  bool isBound() const { return binding().has_value(); }
  bool isBoundTo(U8 partition) const;
  /// At once, and with the link trained, as if it had been so all along.
  void bindingIs(std::optional<Binding> binding);

  bool linkUp() const;
  /// Holds the link up or down whatever else happens; nothing lets it go.
  void forcedLinkIs(std::optional<bool> up);

  /// Adds an entry to the recorder, as a change of the link does.
  void recordTraining(U32 entry);
  const std::vector<U32>& trainingLog() const { return trainingLog_; }

  /// Tells in the trace where a labelled downstream port stands.
  void narrateOwner() const;

  /// The bits of the port's event summary, which stay until the host clears all events.
  U32 events = 0;

 private:
  friend class Firmware;
  friend class Switch;

  void reset();
  /// Starts a bind or, without a target, an unbind.
  void startMove(std::optional<Binding> target);
  void move(std::optional<Binding> target);
  bool linkWanted() const;
  void followLinkControl();
  void linkIs(bool up);
  void showLink(bool up);
  void clearTrainingLog();
  void narrate(const Nubo::String& what) const;

  Switch& chip_;
  U8 id_;
  std::optional<Binding> binding_;
  std::optional<Binding> target_;
  bool moving_ = false;
  std::optional<bool> forcedLink_;
  bool linkUp_ = false;
  bool linkHeadingUp_ = false;
  std::vector<U32> trainingLog_;
  bool rolledOver_ = false;
};

}  // namespace Sim
