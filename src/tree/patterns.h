// Name patterns and the decision whether an entry is taken.
#pragma once

#include <string>

#include "run/run_state.h"

namespace travo {

// "?" is any one character; "*" runs to the first occurrence of the
// character after it, without backtracking.
int wildcard_match(const char* name, const char* pattern);
// 1 when the entry is taken. Turns the name to upper case in place once a
// pattern is tried.
int select_entry(RunState& rs, std::string& name, unsigned attrib);
// A new pattern node with a copy of the text, linked behind tail.
PatternNode* append_pattern(RunState& rs, PatternNode* tail, const std::string& text);

}  // namespace travo
