// A master file made long ago. Option R keeps what was born before a master
// file's time (its own, or the time its origin line says it was made), with
// seconds to spare for coarse clocks, so a test that adds extras right after
// a create ages the master file first, as if the extras came long after it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace travo::test {

inline constexpr std::time_t kLongAgo = 946684800;  // 1 January 2000

// The master file `name` in the directory dirfd (AT_FDCWD: a path).
inline bool age_master_at(int dirfd, const std::string& name, std::time_t when = kLongAgo) {
    int fd = openat(dirfd, name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    // The origin line's last field is the time the create started.
    bool ok = true;
    const size_t at = text.find("\n//travo-origin ");
    if (at != std::string::npos) {
        const size_t end = text.find_first_of("\r\n", at + 1);
        const size_t last = text.rfind(' ', end);
        text.replace(last + 1, end - last - 1, std::to_string(when) + ".000000000");
        ok = ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
    const timespec ts[2] = {{when, 0}, {when, 0}};
    ok = futimens(fd, ts) == 0 && ok;
    return close(fd) == 0 && ok;
}

inline bool age_master(const std::string& path, std::time_t when = kLongAgo) {
    return age_master_at(AT_FDCWD, path, when);
}

}  // namespace travo::test
