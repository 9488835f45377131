#include "platform/host/long_path.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace travo::host {

namespace {
// The name in the open directory `up` of the directory `here` is: by the
// inode its entries give first, then (a mount point's entry gives the inode
// beneath the mount) by each entry's own status.
std::optional<std::string> name_in(int up, const struct stat& here) {
    for (const bool by_entry : {true, false}) {
        const int scan = openat(up, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::unique_ptr<DIR, int (*)(DIR*)> d(scan >= 0 ? fdopendir(scan) : nullptr, closedir);
        if (!d) {
            if (scan >= 0) ::close(scan);
            return std::nullopt;
        }
        while (dirent* e = readdir(d.get())) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || (by_entry && e->d_ino != here.st_ino)) continue;
            struct stat st;
            if (fstatat(up, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == here.st_dev &&
                st.st_ino == here.st_ino)
                return name;
        }
    }
    errno = ENOENT;
    return std::nullopt;
}

// The path of an open directory, found from it upwards as far as the root.
std::optional<std::string> path_of_dir(int fd) {
    struct stat here;
    if (fstat(fd, &here) != 0 || !S_ISDIR(here.st_mode)) return std::nullopt;
    std::string path;
    int at = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    while (at >= 0) {
        const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = -1;
        struct stat above;
        if (up < 0 || fstat(up, &above) != 0) break;
        if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) {
            ::close(up);
            return path.empty() ? "/" : path;
        }
        std::optional<std::string> name = name_in(up, here);
        if (!name) {
            ::close(up);
            break;
        }
        path.insert(0, "/" + *name);
        here = above;
        at = up;
    }
    return std::nullopt;
}
}  // namespace

PathAt::PathAt(const std::string& path) {
    size_t from = 0;
    while (path.size() - from >= PATH_MAX) {
        // The longest piece ahead that ends at a separator and fits a call.
        const size_t cut = path.rfind('/', from + PATH_MAX - 1);
        if (cut == std::string::npos || cut < from) {
            ok_ = false;
            errno = ENAMETOOLONG;
            break;
        }
        const std::string piece = cut == from ? std::string("/") : path.substr(from, cut - from);
        const int next = openat(dir_, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dir_ != AT_FDCWD) ::close(dir_);
        dir_ = next;
        if (next < 0) {
            dir_ = AT_FDCWD;
            ok_ = false;
            errno = error;
            break;
        }
        // What follows is below the piece's directory, never the root again.
        from = cut + 1;
        while (from < path.size() && path[from] == '/') ++from;
    }
    // A path that ends in its last piece's directory is that directory.
    if (ok_) rest_ = from < path.size() || from == 0 ? path.c_str() + from : ".";
}

PathAt::~PathAt() {
    if (dir_ != AT_FDCWD) {
        const int error = errno;
        ::close(dir_);
        errno = error;
    }
}

int open_path(const std::string& path, int flags, mode_t mode) {
    PathAt at(path);
    return at.ok() ? openat(at.dir(), at.rest(), flags, mode) : -1;
}

int stat_path(const std::string& path, struct stat& st, bool follow) {
    PathAt at(path);
    return at.ok() ? fstatat(at.dir(), at.rest(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) : -1;
}

int unlink_path(const std::string& path) {
    PathAt at(path);
    return at.ok() ? unlinkat(at.dir(), at.rest(), 0) : -1;
}

std::optional<std::string> canonical_dir(const std::string& path) {
    if (path.size() < PATH_MAX) {
        char buf[PATH_MAX];
        struct stat st;
        if (realpath(path.c_str(), buf)) {
            if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
            return std::string(buf);
        }
        if (errno != ENAMETOOLONG) return std::nullopt;
    }
    const int fd = open_path(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> found = path_of_dir(fd);
    ::close(fd);
    return found;
}

std::optional<std::string> working_dir() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return std::string(buf);
    if (errno != ERANGE && errno != ENAMETOOLONG) return std::nullopt;
    const int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> found = path_of_dir(fd);
    ::close(fd);
    return found;
}

}  // namespace travo::host
