// The firmware-command mailbox of a simulated switch. It answers at once unless it is told to
// misbehave:
//
//   mailbox.behaviourIs(Behaviour::slow(0.5));                        // every command
//   mailbox.behaviourIs(Behaviour::refusing(5), matching(12, {0}));   // every bind
//   mailbox.behaviourIs(Behaviour::error(), nth(3));                  // the third from now
#pragma once

#include <optional>
#include <random>

#include "sim/Agenda.h"
#include "sim/Gas.h"
#include "sim/Memory.h"

namespace Sim {

struct Command {
  Seconds time;
  U16 code;
  /// As far as it was written since the command before.
  std::vector<U8> input;
};

/// Chooses commands; an empty one chooses all.
using Filter = std::function<bool(const Command&)>;

/// The commands with this code whose input begins with these bytes.
Filter matching(U16 code, std::vector<U8> inputStart = {});
/// Only the `n`th, from 1, of the commands that `among` chooses.
Filter nth(unsigned n, Filter among = {});

struct Behaviour {
  static constexpr U32 done = 2;

  static Behaviour slow(Nubo::Duration delay) { return {.delay = delay}; }
  /// Finishes, but after the host has given up, which it does 10 s after the command, and after
  /// the host's next poll, up to 5 s later.
  static Behaviour late() { return slow(16.0); }
  /// In progress until Mailbox::finish.
  static Behaviour stuck() { return slow(Oxel::never); }
  static Behaviour refusing(U32 result) { return {.result = result}; }
  static Behaviour error() { return {.status = 255}; }
  static Behaviour answering(std::vector<U8> bytes) {
    return {.result = 0, .output = std::move(bytes)};
  }
  /// Carries the command out, and then replaces that share of the output bytes with nonsense.
  static Behaviour wrong(U32 seed, double share = 1.0) { return {.nonsense = share, .seed = seed}; }

  Nubo::Duration delay = 0;
  /// With another status, or with a result, the command is not carried out.
  U32 status = done;
  std::optional<U32> result{};
  std::vector<U8> output{};
  double nonsense = 0;
  U32 seed = 0;
};

class Mailbox {
 public:
  static constexpr U32 size = 0x1000;

  /// Carries a command out and returns its result.
  using Executor = std::function<U32(U16 code, std::span<const U8> input, std::span<U8> output)>;

  Mailbox(Agenda& agenda, Executor executor) : agenda_(agenda), executor_(std::move(executor)) {}

  /// Holds for the commands written from now on. The latest behaviour that chooses one counts.
  void behaviourIs(Behaviour behaviour, Filter filter = {});
  /// Back to normal, from the next command on.
  void behaviourDel() { rules_.clear(); }
  /// Ends the command in progress, if any, now.
  void finish();

  /// Starts or ends the record of commands; either way it is emptied.
  void recordingIs(bool recording);
  const std::vector<Command>& commands() const { return commands_; }
  std::size_t count(const Filter& filter) const;

 private:
  friend class Switch;

  struct Rule {
    Behaviour behaviour;
    Filter filter;
  };

  void store(U32 offset, unsigned width, U64 value);
  void reset();
  void start();
  Behaviour behaviourFor(U16 code);
  U16 code() const { return static_cast<U16>(getBytes(registers_, Gas::mrpcCommand, 2)); }

  Agenda& agenda_;
  Executor executor_;
  std::array<U8, size> registers_{};
  U32 inputLength_ = 0;
  std::optional<Behaviour> running_;
  std::vector<Rule> rules_;
  std::minstd_rand random_;
  bool recording_ = false;
  std::vector<Command> commands_;
};

}  // namespace Sim
