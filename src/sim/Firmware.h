// The commands that the simulated switch's firmware knows. Any other ends with a non-zero result.
#pragma once

#include <span>

#include "sim/Port.h"

namespace Sim {

/// Command codes.
namespace Mrpc {
inline constexpr U16 gpio = 2;
inline constexpr U16 portPartition = 12;
inline constexpr U16 trainingMonitor = 17;
inline constexpr U16 linkStatus = 28;
inline constexpr U16 eventsQuery = 40;
inline constexpr U16 echo = 65;
}  // namespace Mrpc

/// Lives for one command.
class Firmware {
 public:
  Firmware(Switch& chip, std::span<const U8> input, std::span<U8> output)
      : chip_(chip), input_(input), output_(output) {}

  /// Returns the result.
  U32 execute(U16 code);

 private:
  U32 portPartition();
  U32 bind(Binding target, U8 portId);
  U32 unbind(Binding source, U8 option);
  U32 portInfo(U8 portId);
  U32 linkStatus();
  U32 trainingMonitor();
  U32 eventsQuery();
  U32 gpio();
  U32 allPinStatus();

  U32 checkBinding(Binding binding) const;
  /// The port that has `binding`, or is on its way to it.
  Port* holderOf(Binding binding) const;

  /// Appends to the output.
  void put(unsigned width, U64 value);
  void putEach(std::initializer_list<U64> bytes);

  Switch& chip_;
  std::span<const U8> input_;
  std::span<U8> output_;
  std::size_t length_ = 0;
};

}  // namespace Sim
