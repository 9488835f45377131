// Small things the end-to-end tests do to the host's files directly: set a
// file's times, read a directory's names in the host's own order.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

namespace travo::test {

// Both times of a file, or of a link itself rather than its target.
inline void set_time(const std::string& path, std::time_t when) {
    timespec ts[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// The names of a directory in the host's listing order, without . and ..;
// none where it cannot be read.
inline std::vector<std::string> listing_order(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace travo::test
