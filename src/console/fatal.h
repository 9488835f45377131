// The only ways a run ends on failure.
#pragma once

#include <string_view>

#include "base/run_state.h"

namespace travo {

// The message of every allocation that fails, wherever it is met.
inline constexpr std::string_view kNoMemory = "ERROR - Unable to allocate memory.";

[[noreturn]] void fatal(RunState& rs, std::string_view message);
[[noreturn]] void fatal_cleanup(RunState& rs, std::string_view message);
// Returns when the pointer is not null.
void check_alloc(RunState& rs, const void* pointer);
// Deletes the working copy of the master file and the /N output file.
void delete_working_files(RunState& rs);

}  // namespace travo
