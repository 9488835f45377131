// The live tree in memory, built with the master file writer's selection.
#pragma once

#include "base/run_state.h"

namespace travo {

void build_tree(RunState& rs);

}  // namespace travo
