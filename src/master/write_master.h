// The snapshot writer: the pattern list lines and the entries of a walk.
#pragma once

#include <string>

#include "base/run_state.h"

namespace travo {

// The entry lines of directory `dir` (a path with its trailing backslash)
// and of the directories below it, then its end marker; at the search path
// the finished file takes the old master file's place.
void write_dir_entries(RunState& rs, const std::string& dir);
void write_pattern_lines(const RunAsked& asked, TextStream& out);
void write_pattern_items(TextStream& out, const PatternNode* head);

}  // namespace travo
