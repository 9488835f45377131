/*
 * Answers questions about host directories straight from the file system, through three callbacks
 * that keep no state and put any trouble into their result instead of throwing, and gives the
 * working directory, with the root as fallback.
 */
#include "platform/host/host_probe.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace travo::host {

namespace {
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;
}  // namespace

DirProbe posix_dir_probe() {
    DirProbe p;
    p.canonical_dir = [](const std::string& dir) -> std::optional<std::string> {
        char buf[PATH_MAX];
        if (!realpath(dir.c_str(), buf)) return std::nullopt;
        struct stat st;
        if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        return std::string(buf);
    };
    // Looks at the path anew, so one that has become a directory in the meantime still gets a
    // text: the result is never empty and by itself proves no fault.
    p.dir_fault = [](const std::string& dir) -> std::string {
        struct stat st;
        if (stat(dir.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return "does not exist";
            return std::string("cannot be reached: ") + std::strerror(errno);
        }
        if (!S_ISDIR(st.st_mode)) return "is not a directory";
        return "cannot be reached";
    };
    p.on_ram_fs = [](const std::string& dir) {
        struct statfs fs;
        // A directory that cannot be examined counts as not in memory.
        if (statfs(dir.c_str(), &fs) != 0) return false;
        return static_cast<long>(fs.f_type) == kTmpfsMagic || static_cast<long>(fs.f_type) == kRamfsMagic;
    };
    return p;
}

std::string host_cwd() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

}  // namespace travo::host
