// The origin line of a master file: where the tree was when the create ran.
// A comment line to every reader of the system's format, which skips it.
#pragma once

#include <string>
#include <string_view>

#include "base/master_facts.h"

namespace travo {

// The first token of the line; a comment, as it begins with "//".
inline constexpr std::string_view kOriginKeyword = "//travo-origin";
// A comment line alone in a directory's listing: the create could not read
// the directory, so nothing below it is recorded, and a compare neither
// reports nor removes what it holds.
inline constexpr std::string_view kUnreadKeyword = "//travo-unread";

// A host path as one token: every byte that is not printable ASCII, and the
// blank and the backslash, as a backslash and three octal digits.
std::string escape_path(std::string_view path);
// Back to its bytes; false for an escape that is not three octal digits of
// a byte other than NUL.
bool unescape_path(std::string_view text, std::string& path);

// "//travo-origin PATH DEVICE:INODE[:BIRTH] SECONDS.NANOSECONDS\n", BIRTH the
// root directory's birth time as SECONDS.NANOSECONDS where it is known.
// The longest line a reader takes, and so a writer writes: a path of 64 KiB,
// every byte escaped.
inline constexpr size_t kOriginLineMost = 4 * 64 * 1024 + 128;
std::string origin_line(const MasterOrigin& origin);
// The line without its line end, keyword first. False when a field is
// missing, malformed or one too many: present is then left false.
bool parse_origin_line(std::string_view line, MasterOrigin& origin);

}  // namespace travo
