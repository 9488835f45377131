// An --exclude-from file, as rsync's and mtree's users write one.
#pragma once

#include <string>
#include <vector>

namespace travo::linux_cli {

// The patterns of the file at `path`, in order: one a line, a line that
// begins with '#' or holds only blanks and tabs skipped, a CR before the
// line end dropped. False with the reason, naming the file and the line,
// when it cannot be read or a pattern cannot be used.
bool read_pattern_file(const std::string& path, std::vector<std::string>& patterns, std::string& error);

}  // namespace travo::linux_cli
