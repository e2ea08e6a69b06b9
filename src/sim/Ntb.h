// The non-transparent bridge of a simulated switch: the partition operations, and the translation
// of the local partition's BAR 2 into the peer's address space.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/runtime/Types.h"

namespace Sim {

class Switch;

class Ntb {
 public:
  enum class Operation : U16 { Lock = 1, Configure = 2, Reset = 3 };
  enum class Outcome {
    Normal,
    Failing,  // Is in progress for the usual time, and ends in the wrong state.
    Stuck,    // Stays in progress.
    Ignored,  // Changes nothing.
  };

  /// The identifier under which the switch itself issues requests.
  static constexpr U16 requesterId = 0x0A01;

  explicit Ntb(Switch& chip) : chip_(chip) {}

  Nubo::Duration operationTime = 0.0005;
  /// Bus, device and function of the host bridge, under which the host's requests arrive.
  U16 hostId = 0;

  /// For every such operation from now on or, given `nth`, for that one alone, counted from 1.
  void outcomeIs(Operation operation, Outcome outcome, unsigned nth = 0) {
    faults_[operation] = {outcome, nth};
  }

  /// Every operation written so far.
  const std::vector<Operation>& operations() const { return operations_; }

 private:
  friend class Switch;

  struct Fault {
    Outcome outcome = Outcome::Normal;
    unsigned nth = 0;
    unsigned seen = 0;
  };
  struct Window {
    U64 base;
    U64 size;
  };

  void powerOn();
  void handleWrite(U32 offset, U64 value);
  /// The peer's bus address behind `offset` of BAR 2, if the window leads anywhere.
  std::optional<U64> translate(U32 offset) const;

  void start(U8 partition, Operation operation);
  void finish(U8 partition, Operation operation);
  void unprogram(U8 partition);
  void stateIs(U8 partition, U16 state);
  std::optional<Window> programmedWindow() const;
  bool admits(U16 requester) const;

  Switch& chip_;
  std::map<Operation, Fault> faults_;
  std::map<U8, U16> states_;
  std::vector<Operation> operations_;
  std::optional<Window> window_;  // As of the last Configure.
};

}  // namespace Sim
