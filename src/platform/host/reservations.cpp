#include "platform/host/reservations.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/dir_times.h"
#include "platform/host/long_path.h"
#include "platform/host/remover.h"

namespace travo::host {

namespace {
std::string parent_of(const std::string& host) {
    size_t cut = host.rfind('/');
    return cut == 0 ? "/" : host.substr(0, cut);
}

// What a file written at `name` in the open directory would write over:
// 0 = nothing, 1 = a file open would write (its status in st), -1 = one it
// refuses: a link, which is never followed, anything but a regular file,
// a read-only file, one this user may not write.
// The mode open(2) gives a file made with 0644 under this process's umask.
// Read where the kernel shows it; where it does not, set for a moment to
// a stricter one, so that a file another thread made then is only more
// private, and put back.
mode_t made_file_mode() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned value;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        if (found) return 0644 & ~static_cast<mode_t>(value);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return 0644 & ~mask;
}

int write_target(int dirfd, const std::string& name, struct stat& st) {
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return -1;
    return faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) == 0 ? 1 : -1;
}
}  // namespace

Reservations::~Reservations() {
    for (auto& [host, id] : reserved_)
        if (id.fd >= 0) ::close(id.fd);
}

bool Reservations::still_reserved(const Reservation& id, int dirfd, const std::string& name) const {
    struct stat st;
    return id.live && fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == id.dev &&
           st.st_ino == id.ino;
}

int Reservations::create_exclusive(const std::string& path) {
    Resolved r = resolver_.resolve(path);
    if (r.status == Lookup::Found) return 1;
    if (r.host.empty()) return -1;
    // All the record of a reservation needs is had before the file is made:
    // a file made and then, short of memory, not recorded would outlive the run.
    const std::string parent = parent_of(r.host);
    std::string dos = path;
    auto [slot, fresh] = reserved_.try_emplace(r.host, Reservation{-1, 0, 0, std::string(), false});
    int fd, error;
    {
        DirTimesKept times(parent);
        // The owner's alone while it is the run's: a copy of a master file
        // kept private, or a new one half written, shows nothing to others,
        // also when a kill leaves it behind.
        fd = open_path(r.host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = errno;
    }
    struct stat st;
    // Locked while it is ours: another run's removal of extras leaves it.
    const bool made = fd >= 0;
    if (!made || fstat(fd, &st) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (made) {
            ::close(fd);
            DirTimesKept times(parent);
            unlink_path(r.host);
        }
        if (fresh) reserved_.erase(slot);
        return !made && error == EEXIST ? 1 : -1;
    }
    if (slot->second.fd >= 0) ::close(slot->second.fd);
    slot->second = Reservation{fd, st.st_dev, st.st_ino, std::move(dos), true};
    resolver_.drop_fold_index(parent);
    return 0;
}

const Reservation* Reservations::find(const std::string& host) const {
    auto mine = reserved_.find(host);
    return mine == reserved_.end() ? nullptr : &mine->second;
}

std::optional<int> Reservations::delete_reserved(const Resolved& r) {
    auto mine = reserved_.find(r.host);
    if (mine == reserved_.end()) return std::nullopt;
    int fd = open_path(parent_of(r.host), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const std::string& name = r.parts.back();
    int rc = -1;
    if (still_reserved(mine->second, fd, name)) {
        // Gone without a trace in its directory's times.
        DirTimesKept times(fd);
        rc = unlink_checked(fd, name, false);
    }
    ::close(fd);
    mine->second.live = false;
    if (mine->second.fd >= 0) ::close(mine->second.fd);
    mine->second.fd = -1;
    if (rc == 0) resolver_.forget(r.host.substr(0, r.host.rfind('/')), name, false);
    return rc == 0 ? 0 : -1;
}

bool Reservations::replaceable(const std::string& path) {
    Resolved r = resolver_.resolve(path);
    if (r.host.empty() || r.parts.empty()) return false;
    if (r.status != Lookup::Found) return true;
    // The directory the user's path leads to; the last name is not followed.
    int fd = open_path(parent_of(r.host), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = write_target(fd, r.parts.back(), st) >= 0;
    ::close(fd);
    return ok;
}

int Reservations::replace(const std::string& fresh, const std::string& path) {
    Resolved rf = resolver_.resolve(fresh), rt = resolver_.resolve(path);
    auto mine = reserved_.find(rf.host);
    if (rf.status != Lookup::Found || rt.parts.empty() || mine == reserved_.end()) return -1;
    const std::string dir = rf.host.substr(0, rf.host.rfind('/'));
    if (rt.host.substr(0, rt.host.rfind('/')) != dir) return -1;
    // Both names in the one directory, so the rename is one step inside it:
    // the directory as the reservation named it, links on the way followed as
    // the user's path does, and the reserved file's identity checked in it.
    int dirfd = open_path(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    Reservation& id = mine->second;
    const std::string& name = rf.parts.back();
    const std::string& target = rt.parts.back();
    struct stat old;
    // The file in place is looked at again: it may have changed since the
    // run began.
    const int state = still_reserved(id, dirfd, name) ? write_target(dirfd, target, old) : -1;
    bool ok = state >= 0 && id.fd >= 0;
    if (ok && state == 1) {
        // To its users the new file is the old one rewritten. Only root may
        // give a file away; anyone else keeps it as made.
        [[maybe_unused]] const int given = fchown(id.fd, old.st_uid, old.st_gid);
        ok = fchmod(id.fd, old.st_mode & 0777) == 0;
    } else if (ok) {
        // A file new to its name gets the mode any new file gets.
        ok = fchmod(id.fd, made_file_mode()) == 0;
    }
    // Whole on the disk before it has the name: after a crash the name holds
    // the old file or the whole new one, never a part.
    if (ok) ok = fsync(id.fd) == 0;
    if (ok) {
        // The run's own file takes its name without a trace in the times of
        // its directory, which the walk has recorded if it lies in the tree.
        DirTimesKept times(dirfd);
        ok = renameat(dirfd, name.c_str(), dirfd, target.c_str()) == 0;
    }
    if (ok) {
        // The rename made to last too. The file is whole under either name,
        // so a directory that cannot be synced fails nothing.
        [[maybe_unused]] const int synced = fsync(dirfd);
        ::close(id.fd);
        reserved_.erase(mine);
        resolver_.drop_fold_index(dir);
    }
    ::close(dirfd);
    return ok ? 0 : -1;
}

std::vector<std::string> Reservations::remove_leftover_reservations() {
    std::vector<std::string> removed;
    for (auto& [host, id] : reserved_) {
        PathAt at(host);
        if (at.ok() && still_reserved(id, at.dir(), at.rest())) {
            DirTimesKept times(parent_of(host));
            if (unlinkat(at.dir(), at.rest(), 0) == 0) removed.push_back(id.dos);
        }
        if (id.fd >= 0) ::close(id.fd);
    }
    reserved_.clear();
    return removed;
}

}  // namespace travo::host
