// The lines of the master file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace travo {

// "%-12s %8ld %02d%02d%02d %02d%02d%02d %02X\n": the size field widens as needed.
std::string entry_line(const std::string& shade_name, int64_t size, int32_t date, int32_t time, unsigned attrib);
void append_entry_line(std::string& line, const std::string& shade_name, int64_t size, int32_t date, int32_t time,
                       unsigned attrib);
std::string end_marker_line(const std::string& dir);
// The directory an end marker's comment names, from the rest of its line
// after the marker; empty where the comment names none.
std::string end_marker_dir(std::string_view rest);

inline constexpr const char* kEndMarker = "DIRECTORYEND";

// The header field holds 39 characters; the writer's longest header has 15.
inline constexpr size_t kHeaderLimit = 39;
// Whether a file's first token is the header of a master file: it names a
// kind, "!SUBTREE" or "!NOTREE", within the field's bound.
bool is_master_header(std::string_view token);

// Whether an existing file, by its first bytes, is a master file a create
// may write over: its first token is a header. An empty file is not one:
// in a tree it is often a file of its own (a marker, a lock).
// head: the file's first kKindProbe bytes, or all of a shorter file.
inline constexpr size_t kKindProbe = 512;
bool begins_as_master(std::string_view head);

}  // namespace travo
