// The states of a port's link training and status state machine, as the firmware numbers them.
#pragma once

#include "platform/runtime/Enum.h"

namespace Microsemi::MRPC::LTSSM {

NUBO_ENUM(MajorState, U8, (Detect, 0), (Polling, 1), (Config, 2), (L0, 3), (Recovery, 4),
          (Disable, 5), (Loopback, 6), (HotReset, 7), (TxL0S, 8), (L1, 9), (L2, 10));

NUBO_ENUM(DetectState, U8, (Detect_Inactive, 0), (Detect_Quiet, 1), (Detect_SpdChg0, 2),
          (Detect_SpdChg1, 3), (Detect_Active0, 4), (Detect_Active1, 5), (Detect_Active2, 6),
          (Detect_P1toP0, 7), (Detect_P0toP1_0, 8), (Detect_P0toP1_1, 9), (Detect_P0toP1_2, 10));

NUBO_ENUM(PollingState, U8, (Polling_Inactive, 0), (Polling_ActiveEntry, 1), (Polling_Active, 2),
          (Polling_Cfg, 3), (Polling_Comp, 4), (Polling_CompEntry, 5), (Polling_CompEios, 6),
          (Polling_CompEiosAck, 7), (Polling_CompIdle, 8));

NUBO_ENUM(ConfigState, U8, (Config_Inactive, 0), (Config_UsLwStart, 1), (Config_UsLwAccept, 2),
          (Config_UsLnWait, 3), (Config_UsLnAccept, 4), (Config_DsLwStart, 5),
          (Config_DsLwAccept, 6), (Config_DsLnWait, 7), (Config_DsLnAccept, 8),
          (Config_Complete, 9), (Config_Idle, 10));

NUBO_ENUM(L0State, U8, (L0_Inactive, 0), (L0_L0, 1), (L0_TxElIdle, 2), (L0_TxIdleMin, 3));

NUBO_ENUM(RecoveryState, U8, (Recovery_Inactive, 0), (Recovery_RcvrLock, 1), (Recovery_RcvrCfg, 2),
          (Recovery_Idle, 3), (Recovery_Speed0, 4), (Recovery_Speed1, 5), (Recovery_Speed2, 6),
          (Recovery_Speed3, 7), (Recovery_EqPh0, 8), (Recovery_EqPh1, 9), (Recovery_EqPh2, 10),
          (Recovery_EqPh3, 11));

NUBO_ENUM(DisableState, U8, (Disable_Inactive, 0), (Disable_0, 1), (Disable_1, 2), (Disable_2, 3),
          (Disable_3, 4));

NUBO_ENUM(LoopbackState, U8, (Loopback_Inactive, 0), (Loopback_Entry, 1), (Loopback_EntryExit, 2),
          (Loopback_Eios, 3), (Loopback_EiosAck, 4), (Loopback_Idle, 5), (Loopback_Active, 6),
          (Loopback_Exit0, 7), (Loopback_Exit1, 8));

NUBO_ENUM(HotResetState, U8, (HotReset_Inactive, 0), (HotReset_Idle, 1), (HotReset_MasterUp, 2),
          (HotReset_MasterDown, 3));

NUBO_ENUM(TxL0SState, U8, (TxL0S_Inactive, 0), (TxL0S_Idle, 1), (TxL0S_ToL4, 2), (TxL0S_Fts0, 3),
          (TxL0S_Fts1, 4));

NUBO_ENUM(L1State, U8, (L1_Inactive, 0), (L1_Idle, 1), (L1_Substate, 2), (L1_L1ToL0, 3));

NUBO_ENUM(L2State, U8, (L2_Inactive, 0), (L2_Idle, 1), (L2_TxWake0, 2), (L2_TxWake1, 3),
          (L2_Exit, 4), (L2_Speed, 5));

/// The switch may report any two numbers, so print a state that comes from it with `text()`.
struct State {
  MajorState major = MajorState::Detect;
  U8 minor = 0;  // A value of the major state's enumeration.

  /// The state's name, or "MAJOR.MINOR" in decimal when it has none. Never raises.
  Nubo::String text() const;

  bool operator==(const State&) const = default;
};

/// The name of the minor state. An unknown major state raises the range error, here and in "{}".
Nubo::String valueToStrep(State state);
std::ostream& operator<<(std::ostream& stream, State state);
void sequenceToValue(Nubo::CharRange& text, State& state);

}  // namespace Microsemi::MRPC::LTSSM
