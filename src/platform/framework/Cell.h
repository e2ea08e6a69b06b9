// The supervisor that this process runs on.
#pragma once

#include "platform/runtime/Types.h"

namespace Cell {

/// 1 or 2; the other supervisor's is 3 minus it.
U16 cellId();
void cellIdIs(U16 id);

/// The state-database path of `relative` under the cell `id`; 0 is the own cell.
Nubo::String path(const Nubo::String& relative, U16 id);

}  // namespace Cell
