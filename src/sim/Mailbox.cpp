/*
 * Keeps the mailbox's registers as bytes and runs one command at a time. Writing the command
 * register picks a behaviour, shows the command as in progress, and finishes it at once or through
 * the agenda. Finishing runs the executor or gives the prepared answer, then writes result and
 * status.
 */
#include "sim/Mailbox.h"

#include <algorithm>

namespace Sim {
namespace {

constexpr U32 bufferSize = 1024;
constexpr U32 inProgress = 1;

}  // namespace

// An input shorter than `start` does not match, as the comparison stops before the end of `start`;
// an empty `start` matches any input.
Filter matching(U16 code, std::vector<U8> inputStart) {
  return [code, start = std::move(inputStart)](const Command& command) {
    return command.code == code && std::ranges::mismatch(start, command.input).in1 == start.end();
  };
}

// The count lives in the filter and advances only for commands that `among` chooses; a copy counts
// on its own.
Filter nth(unsigned n, Filter among) {
  return [n, among = std::move(among), seen = 0U](const Command& command) mutable {
    return (!among || among(command)) && ++seen == n;
  };
}

void Mailbox::behaviourIs(Behaviour behaviour, Filter filter) {
  if (behaviour.nonsense > 0) random_.seed(behaviour.seed);
  rules_.push_back({std::move(behaviour), std::move(filter)});
}

void Mailbox::recordingIs(bool recording) {
  recording_ = recording;
  commands_.clear();
}

std::size_t Mailbox::count(const Filter& filter) const {
  return static_cast<std::size_t>(std::ranges::count_if(commands_, filter));
}

void Mailbox::store(U32 offset, unsigned width, U64 value) {
  if (offset + width <= bufferSize) {
    putBytes(registers_, offset, width, value);
    // The furthest byte written marks the input's length: 4 bytes at offset 8 make it 12.
    inputLength_ = std::max(inputLength_, offset + width);
  } else if (offset == Gas::mrpcCommand && width == 4) {
    putBytes(registers_, offset, width, value);
    start();
  }
}

void Mailbox::reset() {
  registers_.fill(0);
  inputLength_ = 0;
  running_.reset();
}

void Mailbox::start() {
  putBytes(registers_, Gas::mrpcStatus, 4, inProgress);
  running_ = behaviourFor(code());
  // Only after behaviourFor, which copies that much of the input into the Command.
  inputLength_ = 0;
  if (running_->delay > 0) {
    agenda_.plan(this, running_->delay, [this] { finish(); });
  } else {
    finish();
  }
}

Behaviour Mailbox::behaviourFor(U16 code) {
  if (rules_.empty() && !recording_) return {};
  const Command command{
      Oxel::System::currentTime(), code, {registers_.begin(), registers_.begin() + inputLength_}};
  if (recording_) commands_.push_back(command);

  Behaviour behaviour;
  for (const auto& rule : rules_) {  // Every filter sees every command, since it may be counting.
    if (!rule.filter || rule.filter(command)) behaviour = rule.behaviour;
  }
  return behaviour;
}

void Mailbox::finish() {
  // Nothing is running when the call is made by hand between commands, or comes after a reset.
  if (!running_) return;
  const Behaviour behaviour = *std::exchange(running_, std::nullopt);
  agenda_.cancel(this);

  // What an answer does not cover keeps the bytes of earlier ones.
  const auto input = std::span(registers_).subspan(Gas::mrpcInput, bufferSize);
  const auto output = std::span(registers_).subspan(Gas::mrpcOutput, bufferSize);
  U32 result = behaviour.result.value_or(0);
  // A behaviour with its own result or another status bypasses the executor, so the command has no
  // effect on the switch.
  if (behaviour.status == Behaviour::done && !behaviour.result) {
    result = executor_(code(), input, output);
  }
  NUBO_ASSERT(behaviour.output.size() <= output.size());
  std::ranges::copy(behaviour.output, output.begin());
  if (behaviour.nonsense > 0) {
    std::bernoulli_distribution replaced(behaviour.nonsense);
    for (U8& byte : output) {
      if (replaced(random_)) byte = static_cast<U8>(random_() >> 8);
    }
  }
  putBytes(registers_, Gas::mrpcResult, 4, result);
  putBytes(registers_, Gas::mrpcStatus, 4, behaviour.status);
}

}  // namespace Sim
