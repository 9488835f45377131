#include "platform/host/file_access.h"
#include "platform/host/time_step.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/host/long_path.h"


namespace travo::host {

namespace {
class FdChannel : public ByteChannel {
public:
    explicit FdChannel(int fd) : fd_(fd) {}
    ~FdChannel() override { close(); }
    long read(char* buf, size_t n) override {
        for (;;) {
            ssize_t r = ::read(fd_, buf, n);
            if (r >= 0 || errno != EINTR) return static_cast<long>(r);
        }
    }
    bool write(const char* buf, size_t n) override { return write_fully(fd_, buf, n); }
    int64_t length() override {
        struct stat st;
        if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }
    bool reserve(size_t n) override { return reserve_room(fd_, n); }
    void release() override { release_room(fd_); }
    bool close() override {
        if (fd_ < 0) return true;
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

private:
    int fd_;
};
}  // namespace

namespace {
// Room taken by writing it, where the file system takes none ahead.
bool write_room(int fd, size_t n) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return false;
    static const char zeros[4096] = {};
    bool ok = true;
    for (size_t left = n; ok && left > 0;) {
        size_t k = std::min(left, sizeof zeros);
        ok = write_fully(fd, zeros, k);
        left -= k;
    }
    if (!ok && ftruncate(fd, at) != 0) return false;
    return lseek(fd, at, SEEK_SET) == at && ok;
}

}  // namespace

bool reserve_room(int fd, size_t n) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return false;
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(at) + n > limit.rlim_cur)
        return false;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(n)) == 0) return true;
    if (errno == ENOSPC || errno == EFBIG) return false;
    return write_room(fd, n);
}

void release_room(int fd) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && ftruncate(fd, at) != 0) {
        // The file keeps zeros past its end; the next write covers them.
    }
}

bool write_fully(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

std::unique_ptr<ByteChannel> FileAccess::open(const std::string& path, OpenMode mode) {
    Resolved r = resolver_.resolve(path);
    if (r.host.empty() || r.parts.empty()) return nullptr;
    if (mode == OpenMode::Read && r.status != Lookup::Found) return nullptr;
    const Reservation* mine = reservations_.find(r.host);
    int flags = O_RDONLY;
    if (mode == OpenMode::Write) {
        // A reserved name is opened only as the file reserved, never made
        // anew: another run may own that name now.
        flags = O_WRONLY | O_NOFOLLOW | (!mine ? O_CREAT : 0);
    }
    // A report made anew in a directory the compare lists after it: that
    // listing shows the directory's time from before.
    std::optional<std::pair<DirIdentity, timespec>> made_in;
    struct stat before;
    if (mode == OpenMode::Write && !mine && stat_path(r.host, before, false) != 0 && errno == ENOENT) {
        const size_t cut = r.host.rfind('/');
        struct stat dir;
        if (stat_path(cut == 0 ? "/" : r.host.substr(0, cut), dir) == 0)
            made_in.emplace(DirIdentity{dir.st_dev, dir.st_ino}, dir.st_mtim);
    }
    // Not blocking: a FIFO or a device is refused, not waited on.
    int fd = open_path(r.host, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // As DOS and OS/2 refuse, a read-only file is not written over.
    if (ok && mode == OpenMode::Write && !mine) ok = (st.st_mode & S_IWUSR) != 0;
    if (ok && mine) ok = mine->live && st.st_dev == mine->dev && st.st_ino == mine->ino;
    // Held locked while it is written, as the working files are, so that
    // another run's removal of extras keeps it; a file another run writes
    // is not written over.
    if (ok && mode == OpenMode::Write && !mine) ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ok && mode == OpenMode::Write) ok = ftruncate(fd, 0) == 0;
    if (ok) ok = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!ok) {
        ::close(fd);
        return nullptr;
    }
    if (r.status != Lookup::Found) resolver_.drop_fold_index(r.host.substr(0, r.host.rfind('/')));
    if (made_in) times_before_.note(made_in->first, made_in->second);
    return std::make_unique<FdChannel>(fd);
}

Copy FileAccess::copy(const std::string& from, const std::string& to) {
    auto in = open(from, OpenMode::Read);
    auto out = in ? open(to, OpenMode::Write) : nullptr;
    if (!in || !out) return Copy::NotOpened;
    // On the heap: under an address-space limit a stack that cannot grow
    // for it would end the process with a signal.
    std::vector<char> buf(64 * 1024);
    bool ok = true;
    for (;;) {
        long n = in->read(buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0 || !out->write(buf.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = out->close() && ok;
    return ok ? Copy::Done : Copy::Partial;
}

bool FileAccess::same_file(const std::string& a, const std::string& b) {
    Resolved ra = resolver_.resolve(a), rb = resolver_.resolve(b);
    if (ra.status != Lookup::Found || rb.status != Lookup::Found) return false;
    // The run's own file is the one its name leads to, through a link too.
    struct stat sa, sb;
    if (stat_path(ra.host, sa, false) != 0 || stat_path(rb.host, sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileAccess::same_bytes(const std::string& a, const std::string& b) {
    Resolved ra = resolver_.resolve(a), rb = resolver_.resolve(b);
    if (ra.status != Lookup::Found || rb.status != Lookup::Found) return false;
    int fa = open_path(ra.host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int fb = fa >= 0 ? open_path(rb.host, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    struct stat sa, sb;
    bool same = fa >= 0 && fb >= 0 && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) &&
                S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
    if (same) {
        FdChannel ca(fa), cb(fb);
        fa = fb = -1;
        char x[16 * 1024], y[16 * 1024];
        for (;;) {
            long n = ca.read(x, sizeof x);
            if (n <= 0) {
                same = n == 0 && cb.read(y, 1) == 0;
                break;
            }
            long got = 0;
            while (got < n) {
                long m = cb.read(y + got, static_cast<size_t>(n - got));
                if (m <= 0) break;
                got += m;
            }
            if (got != n || std::memcmp(x, y, static_cast<size_t>(n)) != 0) {
                same = false;
                break;
            }
        }
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

uint64_t FileAccess::file_id(const std::string& path) {
    Resolved r = resolver_.resolve(path);
    struct stat st;
    if (r.status != Lookup::Found || stat_path(r.host, st) != 0) return 0;
    return static_cast<uint64_t>(st.st_ino);
}

std::optional<TreeOrigin> FileAccess::dir_origin(const std::string& path) {
    Resolved r = resolver_.resolve(path);
    struct stat st;
    if (r.status != Lookup::Found || stat_path(r.host, st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    TreeOrigin o;
    if (std::optional<std::string> real = canonical_dir(r.host)) {
        o.path = *real;
    } else {
        // Not to be found again by its links: its resolved spelling, and the
        // root's identity still tells the tree.
        o.path = r.host;
        while (o.path.size() > 1 && o.path.back() == '/') o.path.pop_back();
    }
    o.device = static_cast<uint64_t>(st.st_dev);
    o.inode = static_cast<uint64_t>(st.st_ino);
    struct statx sx;
    const int fd = open_path(r.host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_INO, &sx) == 0 && (sx.stx_mask & STATX_BTIME) &&
        sx.stx_ino == o.inode) {
        o.birth_known = true;
        o.birth_sec = sx.stx_btime.tv_sec;
        o.birth_nsec = static_cast<int32_t>(sx.stx_btime.tv_nsec);
    }
    if (fd >= 0) o.time_step_ns = time_step_of(fd);
    if (fd >= 0) ::close(fd);
    return o;
}

}  // namespace travo::host
