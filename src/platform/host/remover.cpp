#include "platform/host/remover.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/long_path.h"

namespace travo::host {

namespace {
// Tells why, and gives what the caller returns.
template <class T>
T refused(Refused& out, Refusal why, T result, int error = 0) {
    out = Refused{why, error};
    return result;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Where a rename may copy an entry to a new inode (an overlay copies a
// lower layer's file up when it is renamed, and moves a directory by copy
// and delete), a birth time tells nothing of when the entry came; the
// modification time the copy keeps does.
bool births_tell_age(int dirfd) {
    constexpr long kOverlayMagic = 0x794c7630;
    struct statfs sfs;
    return fstatfs(dirfd, &sfs) != 0 || static_cast<long>(sfs.f_type) != kOverlayMagic;
}

// When the entry's inode came into being, where the file system tells it.
timespec made_or_changed(int dirfd, const std::string& name, const struct stat& st) {
    struct statx sx;
    std::optional<timespec> birth;
    if (births_tell_age(dirfd) && statx(dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME))
        birth = timespec{sx.stx_btime.tv_sec, static_cast<long>(sx.stx_btime.tv_nsec)};
    return made_time(birth, st);
}

// Whether the system lets this process unlink the entry: write and search
// permission on its directory (and a file system that is not read-only),
// and in a sticky directory the entry or the directory its own.
bool unlink_permitted(int dirfd, const struct stat& dir, const struct stat& st, int& error) {
    if (faccessat(dirfd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        error = errno;
        return false;
    }
    const uid_t me = geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir.st_uid != me) {
        error = EPERM;
        return false;
    }
    return true;
}

// Whether the directory `name` in dirfd holds more than `listed` entries,
// dots aside; a directory that cannot be read is taken to.
bool holds_more_than(int dirfd, const std::string& name, int64_t listed) {
    int fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) ::close(fd);
        return true;
    }
    int64_t n = 0;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 && ++n > listed) break;
    closedir(d);
    return n > listed;
}

// Whether another open file description holds the file locked.
bool locked_by_another(int fd) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

// The mount an open directory lies on: its mount id where the kernel tells
// it, else its device.
uint64_t mount_of(int fd) {
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id | (uint64_t{1} << 63);
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_dev) : ~uint64_t{0};
}
}  // namespace

timespec made_time(std::optional<timespec> birth, const struct stat& st) {
    if (birth) return *birth;
    return before(st.st_mtim, st.st_ctim) ? st.st_mtim : st.st_ctim;
}

int unlink_checked(int dirfd, const std::string& name, bool directory) {
    struct stat st;
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (directory) return S_ISDIR(st.st_mode) ? unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) : -1;
    if (S_ISDIR(st.st_mode)) return -1;
    // The read-only attribute protects a file from deletion.
    if (attributes_of(st.st_mode, name) & ATTR_READONLY) return -1;
    return unlinkat(dirfd, name.c_str(), 0);
}

int Remover::open_parent_nofollow(const Resolved& r) {
    // Each directory on the way is opened without following a link, so a
    // directory swapped for a link cannot lead outside the drive.
    int fd = open_path(resolver_.drives()[r.drive]->root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i + 1 < r.parts.size(); ++i) {
        int next = openat(fd, r.parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

bool Remover::keep_entries_older_than(const std::string& path, std::optional<timespec> made) {
    Resolved r = resolver_.resolve(path);
    struct stat st;
    if (r.status != Lookup::Found || stat_path(r.host, st) != 0) {
        keep_all_ = true;
        return false;
    }
    timespec t = st.st_mtim;
    // A master file touched back, or copied with its time, still keeps what
    // was there when it was made, where it says when that was.
    if (made && before(t, *made)) t = *made;
    // The master file's time is stored in steps of its own file system's
    // (whole seconds, two on FAT) and cut down to them, while the entries'
    // birth times are exact: an entry made in the last moments before the
    // create would seem born after it.
    t.tv_sec += kKeepMarginSeconds;
    keep_before_ = t;
    return true;
}

Removal Remover::check_listed(int dirfd, const std::string& dir_host, const std::string& name, bool directory,
                              const ListedFile* seen, Refused& why, struct stat& st) {
    struct stat dir;
    if (fstat(dirfd, &dir) != 0 || fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(why, errno == ENOENT ? Refusal::Gone : Refusal::Unreadable, Removal::Failed, errno);
    if (directory != S_ISDIR(st.st_mode)) return refused(why, Refusal::KindChanged, Removal::Failed);
    // The read-only attribute protects a file or a directory from deletion,
    // root's included.
    if (attributes_of(st.st_mode, name) & ATTR_READONLY) return refused(why, Refusal::ReadOnly, Removal::Failed);
    if (directory) {
        // A directory is removed only as the one its listing, or its
        // parent's, saw.
        const std::string host = host_child(dir_host, name);
        const DirIdentity now{st.st_dev, st.st_ino};
        if (!listed_.unchanged(host, now)) return refused(why, Refusal::NotAsListed, Removal::Changed);
        // Asked ahead, while what it holds is still there: more than its
        // listing showed (names this build cannot hold) would stay, and keep it.
        if (seen && holds_more_than(dirfd, name, seen->size))
            return refused(why, Refusal::HoldsUnlisted, Removal::Failed);
    }
    if (!directory && S_ISREG(st.st_mode)) {
        int f = openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) return refused(why, Refusal::Unopened, Removal::Failed, errno);
        struct stat of;
        const bool same = fstat(f, &of) == 0 && of.st_dev == st.st_dev && of.st_ino == st.st_ino;
        const bool in_use = same && locked_by_another(f);
        ::close(f);
        if (!same) return refused(why, Refusal::Replaced, Removal::Changed);
        if (in_use) return Removal::InUse;
    }
    if (!directory && seen) {
        // The listing's file, or another put in its place since.
        if (st.st_dev != dir.st_dev || (seen->id && static_cast<uint64_t>(st.st_ino) != seen->id))
            return refused(why, Refusal::ChangedSinceListed, Removal::Changed);
        const int64_t size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? st.st_size : 0;
        const PackedTime t = times_.pack(st.st_mtime);
        if (size != seen->size || date_number(t.date) != seen->date || time_number(t.time) != seen->time)
            return refused(why, Refusal::ChangedSinceListed, Removal::Changed);
    }
    if (keep_all_ || (keep_before_ && before(made_or_changed(dirfd, name, st), *keep_before_)))
        return Removal::Predates;
    // Asked here too, so a preview tells what the unlink will meet.
    if (int error = 0; !unlink_permitted(dirfd, dir, st, error))
        return refused(why, Refusal::NotPermitted, Removal::Failed, error);
    return Removal::Removed;
}

Removal Remover::unlink_listed(int dirfd, const std::string& dir_host, const std::string& name, bool directory,
                               const ListedFile* seen, Refused& why) {
    struct stat st;
    if (Removal verdict = check_listed(dirfd, dir_host, name, directory, seen, why, st); verdict != Removal::Removed)
        return verdict;
    // The last look, right before the unlink: the window is this pair.
    struct stat last;
    if (fstatat(dirfd, name.c_str(), &last, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(why, Refusal::Replaced, Removal::Failed);
    if (last.st_dev != st.st_dev || last.st_ino != st.st_ino || last.st_size != st.st_size ||
        last.st_mtim.tv_sec != st.st_mtim.tv_sec || last.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return refused(why, Refusal::Replaced, Removal::Changed);
    if (unlinkat(dirfd, name.c_str(), directory ? AT_REMOVEDIR : 0) != 0)
        return refused(why, Refusal::SystemRefused, Removal::Failed, errno);
    return Removal::Removed;
}

int Remover::delete_file(const Resolved& r) {
    int fd = open_parent_nofollow(r);
    if (fd < 0) return -1;
    const std::string& name = r.parts.back();
    int rc = unlink_checked(fd, name, false);
    ::close(fd);
    if (rc == 0) resolver_.forget(r.host.substr(0, r.host.rfind('/')), name, false);
    return rc == 0 ? 0 : -1;
}

int Remover::remove_dir(const std::string& path) {
    Resolved r = resolver_.resolve(path);
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    int fd = open_parent_nofollow(r);
    if (fd < 0) return -1;
    int rc = unlink_checked(fd, r.parts.back(), true);
    ::close(fd);
    if (rc == 0) resolver_.forget(r.host.substr(0, r.host.rfind('/')), r.parts.back(), true);
    return rc == 0 ? 0 : -1;
}

int Remover::open_beneath(const std::string& root, const std::string& relative, std::string& last,
                          std::string& dir_host, Refused& why) {
    // Every component is checked before any call: an empty one, "." or "..",
    // or one holding a separator or a name the form cannot hold is refused.
    std::vector<std::string> parts;
    size_t i = 0;
    for (;;) {
        size_t j = relative.find('\\', i);
        std::string part;
        if (!host_component(resolver_.name_rule(),
                            std::string_view(relative).substr(i, j == std::string::npos ? std::string::npos : j - i),
                            part))
            return refused(why, Refusal::NameNotHeld, -1);
        parts.push_back(std::move(part));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    Resolved r = resolver_.resolve(root);
    if (r.status != Lookup::Found) return refused(why, Refusal::RootGone, -1);
    int fd = open_path(r.host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return refused(why, Refusal::RootUnopened, -1, errno);
    dir_host = r.host;
    // Names below the root come from listings: where the form lists the
    // host's spelling, that spelling alone is looked for, so a vanished
    // entry never leads to another of its name but for case. Every
    // directory on the way must still be the one that was listed.
    const bool exact = !resolver_.name_rule().twins_hidden;
    if (!listed_.as_listed(fd, dir_host)) {
        ::close(fd);
        return refused(why, Refusal::RootNotListed, -1);
    }
    // Removal stays on the search path's mount: a mount inside the tree (a
    // network share, a disk, a bind mount) is not the tree's to empty.
    const uint64_t root_mount = mount_of(fd);
    for (size_t k = 0; k + 1 < parts.size(); ++k) {
        auto name = resolver_.find_name(fd, dir_host, parts[k], exact);
        int next = name ? openat(fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        const int error = errno;
        ::close(fd);
        if (!name) return refused(why, Refusal::WayGone, -1);
        if (next < 0)
            return refused(why, error == ELOOP || error == ENOTDIR ? Refusal::WayNotDirectory : Refusal::WayUnopened,
                           -1, error);
        fd = next;
        dir_host = host_child(dir_host, *name);
        const Refusal bad = !listed_.as_listed(fd, dir_host) ? Refusal::WayNotListed
                            : mount_of(fd) != root_mount     ? Refusal::OtherMount
                                                             : Refusal::None;
        if (bad != Refusal::None) {
            ::close(fd);
            return refused(why, bad, -1);
        }
    }
    auto name = resolver_.find_name(fd, dir_host, parts.back(), exact);
    if (!name) {
        ::close(fd);
        return refused(why, Refusal::Gone, -1);
    }
    last = *name;
    return fd;
}

Removal Remover::remove_beneath(const std::string& root, const std::string& relative, bool directory,
                                const ListedFile* seen, Refused& why, bool act) {
    why = Refused{};
    std::string last, dir_host;
    int fd = open_beneath(root, relative, last, dir_host, why);
    if (fd < 0) return Removal::Failed;
    struct stat st;
    Removal rc = act ? unlink_listed(fd, dir_host, last, directory, seen, why)
                     : check_listed(fd, dir_host, last, directory, seen, why, st);
    if (!act) {
        ::close(fd);
        return rc;
    }
    ::close(fd);
    if (rc == Removal::Removed) resolver_.forget(dir_host, last, directory);
    return rc;
}

Removal Remover::delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile* seen,
                                     Refused* why) {
    Refused untold;
    return remove_beneath(root, relative, false, seen, why ? *why : untold);
}

Removal Remover::remove_dir_beneath(const std::string& root, const std::string& relative, Refused* why) {
    Refused untold;
    return remove_beneath(root, relative, true, nullptr, why ? *why : untold);
}

Removal Remover::removal_verdict(const std::string& root, const std::string& relative, bool directory,
                                 const ListedFile* seen, Refused* why) {
    Refused untold;
    return remove_beneath(root, relative, directory, seen, why ? *why : untold, false);
}

std::string refusal_text(const Refused& refused) {
    auto with_error = [&](const char* text) { return std::string(text) + ": " + std::strerror(refused.error); };
    switch (refused.why) {
    case Refusal::None: return "";
    case Refusal::NameNotHeld: return "its path holds a name this build cannot hold";
    case Refusal::RootGone: return "the search path is not found";
    case Refusal::RootUnopened: return with_error("the search path cannot be opened");
    case Refusal::RootNotListed: return "the search path is no longer the directory listed";
    case Refusal::WayGone: return "a directory on its way is gone";
    case Refusal::WayNotDirectory: return "a directory on its way is a link or no directory now";
    case Refusal::WayUnopened: return with_error("a directory on its way cannot be opened");
    case Refusal::WayNotListed: return "a directory on its way is no longer the one listed";
    case Refusal::OtherMount: return "a directory on its way is another file system mounted in the tree";
    case Refusal::Gone: return "it is gone";
    case Refusal::Unreadable: return with_error("its status cannot be read");
    case Refusal::KindChanged: return "it is no longer of the kind listed";
    case Refusal::ReadOnly: return "it is read-only";
    case Refusal::NotAsListed: return "it is no longer the directory listed";
    case Refusal::Unopened: return with_error("it cannot be opened to be checked");
    case Refusal::Replaced: return "it was replaced while it was checked";
    case Refusal::ChangedSinceListed: return "it has changed since it was listed";
    case Refusal::HoldsUnlisted: return "it holds entries this build does not list";
    case Refusal::NotPermitted: return with_error("the system would refuse it");
    case Refusal::SystemRefused: return with_error("the system refused");
    }
    return "";
}

}  // namespace travo::host
