// The only ways a run ends on failure.
#pragma once

#include "base/run_state.h"
#include "platform/failure.h"

namespace travo {

[[noreturn]] void fatal(RunState& rs, const Failure& failure);
[[noreturn]] void fatal_cleanup(RunState& rs, const Failure& failure);
// Returns when the pointer is not null.
void check_alloc(RunState& rs, const void* pointer);
// Deletes the working copy of the master file and the /N output file.
void delete_working_files(RunState& rs);

}  // namespace travo
