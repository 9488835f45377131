// A master file made long ago. Option R keeps what was born before a master
// file's time (its own, or the time its origin line says it was made), with
// seconds to spare for coarse clocks, so a test that adds extras right after
// a create ages the master file first, as if the extras came long after it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace travo::test {

inline constexpr std::time_t kLongAgo = 946684800;  // 1 January 2000

inline bool age_master(const std::string& path, std::time_t when = kLongAgo) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // The origin line's last field is the time the create started.
    const size_t at = text.find("\n//travo-origin ");
    if (at != std::string::npos) {
        const size_t end = text.find_first_of("\r\n", at + 1);
        const size_t last = text.rfind(' ', end);
        text.replace(last + 1, end - last - 1, std::to_string(when) + ".000000000");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    const timespec ts[2] = {{when, 0}, {when, 0}};
    return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

}  // namespace travo::test
