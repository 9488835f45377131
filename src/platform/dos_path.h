// Splitting of DOS paths: drive letter, colon, components separated by "\"
// or "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace travo {

struct DosPath {
    int drive = -1;                  // 0 = A; -1 when the path names no drive
    bool rooted = false;             // begins at the drive's root
    std::vector<std::string> parts;  // as written, "." and ".." included
};

DosPath split_dos_path(std::string_view path);
// Where the path's last component begins: after its last separator, or
// after the drive's colon; a colon anywhere else is part of a name.
size_t last_component_at(std::string_view path);

// The pattern part of a find-first: "*" and "?" as DOS matches them, case
// folded; "*.*" matches every name.
bool find_pattern_match(std::string_view pattern, std::string_view name);

// Applies parts to a base directory (components below the drive's root):
// "." is dropped and ".." never climbs above the root.
std::vector<std::string> apply_parts(std::vector<std::string> base, const std::vector<std::string>& parts);

}  // namespace travo
