// The report's lines for a mismatch of an entry's own properties: each
// property that differs, with the recorded and the listed value.
#pragma once

#include <string>

#include "compare/records.h"

namespace travo {

class Platform;

// "      mode    : rw-r--r-- (0644) -> rwxr-xr-x (0755)\n" for each bit of
// `differs` (PropCheck), in the order --check names them; empty for none.
std::string property_lines(Platform& platform, const EntryFacts& master, const EntryFacts& actual, unsigned differs);

// One property's value as the report and the JSON show it.
std::string property_value(Platform& platform, const EntryFacts& f, unsigned check);

}  // namespace travo
