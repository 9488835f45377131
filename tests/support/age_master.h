// A master file made long ago. Option R keeps what was born before a master
// file's time, with seconds to spare for coarse clocks, so a test that adds
// extras right after a create ages the master file first, as if the extras
// came long after it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

namespace travo::test {

inline constexpr std::time_t kLongAgo = 946684800;  // 1 January 2000

inline bool age_master(const std::string& path, std::time_t when = kLongAgo) {
    const timespec ts[2] = {{when, 0}, {when, 0}};
    return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

}  // namespace travo::test
