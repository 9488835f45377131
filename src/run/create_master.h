// Create mode from the command line to the end of the run: the paths, the
// master file's header and lists, the walk, the exit status.
#pragma once

#include "base/run_state.h"

namespace travo {

void create_master(RunState& rs);

}  // namespace travo
