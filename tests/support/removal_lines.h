// The removal lines of a report, a preview's "Would remove" read as the
// "Removed" of the removal it previews: a dry run and the removal after it
// give the same lines. The classic report's lines, or travo's own
// ("would_remove" read as "removed").
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace travo::test {

inline std::vector<std::string> removal_lines(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Would remove ", 0) == 0)
            lines.push_back("Removed " + line.substr(13));
        else if (line.rfind("would_remove ", 0) == 0)
            lines.push_back("removed " + line.substr(13));
        else if (line.rfind("Removed ", 0) == 0 || line.rfind("Kept ", 0) == 0 ||
                 line.rfind("Unable to remove ", 0) == 0 || line.rfind("removed ", 0) == 0 ||
                 line.rfind("kept ", 0) == 0 || line.rfind("unable ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

}  // namespace travo::test
