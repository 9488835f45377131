// Create mode: the master file of a tree.
#pragma once

#include "run/run_state.h"

namespace travo {

[[noreturn]] void create_master(RunState& rs);

}  // namespace travo
