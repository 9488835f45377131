/*
 * Answers the drive table's questions about host directories, as callbacks that turn system call
 * results into a path, a reason in words, or a yes or no.
 */
#include "platform/host/host_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/long_path.h"

namespace travo::host {

namespace {
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;
}  // namespace

DirProbe posix_dir_probe() {
    DirProbe p;
    p.canonical_dir = [](const std::string& dir) { return canonical_dir(dir); };
    p.dir_fault = [](const std::string& dir) -> std::string {
        struct stat st;
        if (stat_path(dir, st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return "does not exist";
            return std::string("cannot be reached: ") + std::strerror(errno);
        }
        if (!S_ISDIR(st.st_mode)) return "is not a directory";
        // Here stat succeeded on a directory, so no errno is left to explain the refusal.
        return "cannot be reached";
    };
    p.on_ram_fs = [](const std::string& dir) {
        struct statfs fs;
        // O_PATH needs no read permission on the directory itself; a failed open counts as not on
        // a RAM file system.
        const int fd = open_path(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
        const bool known = fd >= 0 && fstatfs(fd, &fs) == 0;
        if (fd >= 0) ::close(fd);
        if (!known) return false;
        return static_cast<long>(fs.f_type) == kTmpfsMagic || static_cast<long>(fs.f_type) == kRamfsMagic;
    };
    return p;
}

// The root stands in when the working directory cannot be had.
std::string host_cwd() { return working_dir().value_or("/"); }

}  // namespace travo::host
