// Name patterns and the decision whether an entry is taken.
#pragma once

#include <string>

#include "base/arena.h"
#include "base/run_asked.h"

namespace travo {

// "?" is any one character; "*" runs to the first occurrence of the
// character after it, without backtracking.
int wildcard_match(const char* name, const char* pattern);
// 1 when the entry is taken. Patterns are tried on the name in upper case
// (as spelt where the form's names keep their case) by the form's matcher;
// the name itself keeps the host's spelling, which a host that keeps names
// equal but for case apart needs to tell them apart.
int select_entry(const RunAsked& asked, const std::string& name, unsigned attrib);
// A new pattern node with a copy of the text, linked behind tail.
PatternNode* append_pattern(Arena& arena, PatternNode* tail, const std::string& text);

}  // namespace travo
