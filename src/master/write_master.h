// The snapshot writer: the pattern list lines and the entries of a walk.
#pragma once

#include "base/run_state.h"

namespace travo {

void write_dir_entries(RunState& rs);
void write_pattern_lines(RunState& rs);
void write_pattern_items(RunState& rs, const PatternNode* head);

}  // namespace travo
