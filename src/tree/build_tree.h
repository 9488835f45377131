// The live tree in memory, built with the master file writer's selection.
#pragma once

#include "run/run_state.h"

namespace travo {

void build_tree(RunState& rs);

}  // namespace travo
