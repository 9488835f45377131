// The only ways a run ends on failure.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace travo {

[[noreturn]] void fatal(RunState& rs, std::string_view message);
[[noreturn]] void fatal_cleanup(RunState& rs, std::string_view message);
// Returns when the pointer is not null.
void check_alloc(RunState& rs, const void* pointer);
// A new pattern node with a copy of the text, linked behind tail.
PatternNode* append_pattern(RunState& rs, PatternNode* tail, const std::string& text);
// Deletes the working copy of the master file and the /N output file.
void delete_working_files(RunState& rs);

}  // namespace travo
