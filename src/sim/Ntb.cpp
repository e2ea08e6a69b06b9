/*
 * Simulates partition operations and the address window they open. A write to a partition's
 * operation register puts it in an in-progress state and plans the end on the agenda, where a
 * configured fault can change the outcome. Programming the registers has no effect on translation
 * by itself: the window is computed when a Configure of the local partition finishes, which needs
 * a Lock first, and any operation started there closes it.
 */
#include "sim/Ntb.h"

#include "sim/Switch.h"

namespace Sim {
namespace {

enum State : U16 { normal = 1, locked, lockInProgress, configureInProgress, resetInProgress };

// In a partition's control block.
constexpr U32 operationRegister = 0x04;
constexpr U32 bar2Setup = 0x60;
constexpr U32 requesterTable = 0x400;
constexpr U32 controlSize = 0x2000;

constexpr U32 bar2AtReset = 0xD;  // Valid, 64 bits wide, prefetchable.
constexpr U32 directWindowEnable = 0x10;
constexpr U32 requesterRows = 8;

/// Each row comes with its proxy function, which the host has to leave as it is.
constexpr U32 rowAtReset(U32 row) { return (0x10 + row) << 1; }

}  // namespace

void Ntb::powerOn() {
  const U8 local = chip_.partition();
  const U8 peer = chip_.peerPartition();
  chip_.poke<U8>(Gas::ntbInfo, 2);
  chip_.poke<U8>(Gas::ntbInfo + 0x01, local);
  chip_.poke<U64>(Gas::ntbInfo + 0x04, U64{1} << local | U64{1} << peer);
  chip_.poke<U16>(Gas::ntbInfo + 0x0C, requesterId);
  for (const U8 partition : {local, peer}) {
    const U64 destinations = U64{1} << (partition == local ? peer : local);
    chip_.poke<U64>(Gas::ntbInfo + 0x24 + 16 * partition, destinations);

    const U32 control = Gas::ntbControl(partition);
    chip_.poke<U32>(control + 0x0C, 0x40 << 16 | 6);
    chip_.poke<U32>(control + 0x14, 0x1000 << 16 | 512);
    chip_.poke<U32>(control + 0x1C, requesterTable << 16 | requesterRows);
    unprogram(partition);
    stateIs(partition, normal);
  }
  window_.reset();
}

void Ntb::unprogram(U8 partition) {
  const U32 control = Gas::ntbControl(partition);
  for (U32 offset = 0x40; offset < 0x100; offset += 8) chip_.poke<U64>(control + offset, 0);
  chip_.memory_.clear(control + requesterTable, controlSize - requesterTable);
  // Follows the loop, which has just zeroed this register too.
  chip_.poke<U32>(control + bar2Setup, bar2AtReset);
  for (U32 row = 0; row < requesterRows; ++row) {
    chip_.poke<U32>(control + requesterTable + 4 * row, rowAtReset(row));
  }
}

void Ntb::stateIs(U8 partition, U16 state) {
  states_[partition] = state;
  // Locked, partition 1 reads 0x01000002 if the local partition is 0; in other states the holder
  // is 0xFF.
  const U32 holder = state == locked ? chip_.partition() : 0xFF;
  chip_.poke<U32>(Gas::ntbControl(partition), U32{partition} << 24 | holder << 16 | state);
}

void Ntb::handleWrite(U32 offset, U64 value) {
  for (const U8 partition : {chip_.partition(), chip_.peerPartition()}) {
    if (offset == Gas::ntbControl(partition) + operationRegister && value >= 1 && value <= 3) {
      start(partition, static_cast<Operation>(value));
    }
  }
}

void Ntb::start(U8 partition, Operation operation) {
  // Recorded even if it is then ignored or refused.
  operations_.push_back(operation);
  Fault& fault = faults_[operation];
  // With `nth` 2, the first and third operations are normal and the second gets the outcome; with
  // 0 they all get it.
  const auto outcome =
      fault.nth == 0 || ++fault.seen == fault.nth ? fault.outcome : Outcome::Normal;
  U16& state = states_[partition];
  if (outcome == Outcome::Ignored || (operation == Operation::Configure && state != locked)) return;

  if (partition == chip_.partition()) window_.reset();
  stateIs(partition, operation == Operation::Lock        ? lockInProgress
                     : operation == Operation::Configure ? configureInProgress
                                                         : resetInProgress);
  const auto delay = outcome == Outcome::Stuck ? Oxel::never : operationTime;
  // The map entry's address identifies the plan by partition; std::map keeps it stable.
  chip_.agenda().plan(&state, delay, [this, partition, operation, outcome] {
    if (outcome == Outcome::Normal) return finish(partition, operation);
    // When failing, a Lock ends unlocked and the others end locked, and nothing is programmed or
    // cleared.
    stateIs(partition, operation == Operation::Lock ? normal : locked);
  });
}

void Ntb::finish(U8 partition, Operation operation) {
  if (operation == Operation::Reset) unprogram(partition);
  if (operation == Operation::Configure && partition == chip_.partition()) {
    window_ = programmedWindow();
  }
  stateIs(partition, operation == Operation::Lock ? locked : normal);
}

std::optional<Ntb::Window> Ntb::programmedWindow() const {
  const U32 setup = Gas::ntbControl(chip_.partition()) + bar2Setup;
  const U32 extent = chip_.peek<U32>(setup + 4);
  const U64 target = chip_.peek<U64>(setup + 8);
  const U32 position = extent & 0x3F;
  const U64 size = U64{1} << position;

  // The low six bits of the extent give the position, and the size bit must agree: 20 goes with
  // 0x100014. The target's low bits name the peer partition, so 0x40000001 means base 0x40000000
  // in partition 1. Both requesters need a row in the table, or no window opens.
  const bool sound = chip_.peek<U32>(setup) == (bar2AtReset | directWindowEnable) &&
                     position >= 12 && extent == (size | position) &&
                     target % size == chip_.peerPartition() && admits(hostId) &&
                     admits(requesterId);
  if (!sound) return std::nullopt;
  return Window{target - target % size, size};
}

bool Ntb::admits(U16 requester) const {
  const U32 table = Gas::ntbControl(chip_.partition()) + requesterTable;
  for (U32 row = 0; row < requesterRows; ++row) {
    // The row must keep its proxy bits and have bit 0 set: for 0x0A01, row 0 holds 0x0A010021.
    if (chip_.peek<U32>(table + 4 * row) == (U32{requester} << 16 | rowAtReset(row) | 1)) {
      return true;
    }
  }
  return false;
}

std::optional<U64> Ntb::translate(U32 offset) const {
  if (!window_ || offset >= window_->size) return std::nullopt;
  return window_->base + offset;
}

}  // namespace Sim
