// Create mode: the master file of a tree.
#pragma once

#include "run/run_state.h"

namespace travo {

[[noreturn]] void create_master(RunState& rs);
void write_dir_entries(RunState& rs);
void write_pattern_lines(RunState& rs);
void write_pattern_items(RunState& rs, const PatternNode* head);

}  // namespace travo
