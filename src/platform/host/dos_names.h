// Plain name rules of the emulation: case folding, the 8.3 form, the
// wildcards of a directory search, and attributes from a host file type.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace travo::host {

std::string upper_ascii(std::string_view s);

// One to eight characters, optionally a dot and one to three, no blank and
// none of the characters DOS forbids. "." and ".." are not 8.3 names.
bool fits_8_3(std::string_view name);

// The pattern part of a find-first: "*" and "?" as DOS matches them, case
// folded; "*.*" matches every name.
bool find_pattern_match(std::string_view pattern, std::string_view name);

// The attribute word of an entry from its host mode and name.
unsigned attributes_of(mode_t mode, std::string_view name);

}  // namespace travo::host
