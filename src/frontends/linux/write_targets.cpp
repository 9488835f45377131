/*
 * Tells stream targets from regular files by path, opens the streams, and puts a failed open into
 * words. A path can change between two system calls, so what was opened is looked at again through
 * its descriptor. StreamChannel then writes to that descriptor and reports a lost reader or an
 * error through references its creator holds.
 */
#include "frontends/linux/write_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/file_access.h"
#include "platform/host/long_path.h"

namespace travo::linux_cli {

bool names_stdout(std::string_view path) {
    return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

bool is_stream_target(const std::string& path) {
    // A path that cannot be looked up, such as a file not made yet, counts as no stream.
    struct stat st;
    return host::stat_path(path, st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

int open_stream_target(const std::string& path, std::string& why) {
    // Not blocking: a pipe with no reader would hold the run forever.
    int fd = host::open_path(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept first, as the lookup below may overwrite errno. ENXIO can also come from a device,
        // hence the pipe test.
        const int error = errno;
        struct stat st;
        const bool pipe = host::stat_path(path, st) == 0 && S_ISFIFO(st.st_mode);
        why = error == ENXIO && pipe ? "no process reads the pipe" : std::strerror(error);
        return -1;
    }
    struct stat st;
    // Only the open was to return at once: with O_NONBLOCK left on, a full pipe would fail a write
    // with EAGAIN instead of waiting.
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = "it is no longer a device or a pipe";
        close(fd);
        return -1;
    }
    return fd;
}

std::string why_not_writable(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return "it is a symbolic link, and a link is never written through";
        if (!S_ISREG(st.st_mode)) return "it is not a regular file, a device or a pipe";
        if (!(st.st_mode & S_IWUSR)) return "the file is read-only";
    }
    // Without O_CREAT or O_TRUNC this try neither makes a file nor empties one.
    int fd = host::open_path(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        // It opens now: another run held it, or it changed while tried.
        return "another run is writing it, or it changed while it was opened";
    }
    if (errno != ENOENT) return std::strerror(errno);
    // Not there yet: the directory must take a new file.
    const size_t cut = path.rfind('/');
    // "out.txt" gives ".", "/out.txt" gives "/", and "a/out.txt" gives "a".
    const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return "it could not be made";
}

bool reader_gone(int error) { return error == EPIPE; }

bool StreamChannel::write(const char* buf, size_t n) {
    if (gone_) return true;
    if (before_write_) before_write_();
    if (host::write_fully(fd_, buf, n)) return true;
    if (reader_gone(errno)) {
        gone_ = true;
        return true;
    }
    error_ = errno;
    return false;
}

bool StreamChannel::close() {
    if (!owned_ || fd_ < 0) return true;
    const int r = ::close(fd_);
    // Forgotten even if the close failed, so the destructor's call cannot close a number since
    // reused.
    fd_ = -1;
    // A device or pipe has taken each byte as it came: nothing is lost at close.
    return r == 0 || errno == EINTR;
}

}  // namespace travo::linux_cli
