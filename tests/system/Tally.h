// What the runs came across. A fault test that no longer meets these things would pass all the
// same, so it counts them.
#pragma once

#include <array>

#include "platform/runtime/Enum.h"

namespace Faults {

NUBO_ENUM(Sight, U8, (portChecked, 0), (pinChecked, 1), (socketChecked, 2), (switchoverFinished, 3),
          (switchoverFailed, 4), (switchoverOverdue, 5), (powerCycleRequested, 6),
          (commandTimedOut, 7), (bindFailed, 8), (agentUnlaunched, 9), (clearMissed, 10),
          // What was wrong in the end, and why it may be: see Excuses.
          (excusedAsInert, 11), (excusedAsLostWrite, 12), (excusedAsMisledPort, 13),
          (excusedAsMisledPin, 14), (excusedAsUnseenMark, 15));

/// A count for each Sight. It holds no pointer, so that two processes can share it.
class Tally {
 public:
  static constexpr std::size_t size = 16;

  std::size_t& operator[](Sight sight) { return counts_.at(static_cast<std::size_t>(sight)); }
  std::size_t operator[](Sight sight) const { return counts_.at(static_cast<std::size_t>(sight)); }

 private:
  std::array<std::size_t, size> counts_{};
};

}  // namespace Faults
