#include "platform/host/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>

#include "platform/host/dos_names.h"
#include "platform/host/read_ahead.h"
#include "base/dos_path.h"
#include "base/master_format.h"
#include "platform/platform.h"

namespace travo::host {

namespace {
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;
// A walk needs the directories on its way down, not all it has seen.
constexpr size_t kDirCacheLimit = 1024;
constexpr size_t kFoldIndexLimit = 64;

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
    // Room is taken by writing it, so a later write into it cannot fail for
    // lack of space or by the file-size limit; the position stays where it was.
    bool reserve(size_t n) override {
        off_t at = lseek(fd_, 0, SEEK_CUR);
        if (at < 0) return false;
        static const char zeros[4096] = {};
        bool ok = true;
        for (size_t left = n; ok && left > 0;) {
            size_t k = std::min(left, sizeof zeros);
            ok = write_fully(fd_, zeros, k);
            left -= k;
        }
        if (!ok && ftruncate(fd_, at) != 0) return false;
        return lseek(fd_, at, SEEK_SET) == at && ok;
    }
    void release() override {
        off_t at = lseek(fd_, 0, SEEK_CUR);
        if (at >= 0 && ftruncate(fd_, at) != 0) {
            // The file keeps zeros past its end; the next write covers them.
        }
    }
    bool close() override {
        if (fd_ < 0) return true;
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

private:
    int fd_;
};

// The run's own working files come and go without a trace in the times of
// the directory that holds them, which may lie in a searched tree: its
// times are put back as they were before.
class DirTimesKept {
public:
    explicit DirTimesKept(int dirfd) : fd_(dirfd) { kept_ = fd_ >= 0 && fstat(fd_, &st_) == 0; }
    explicit DirTimesKept(const std::string& dir)
        : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), owned_(true) {
        kept_ = fd_ >= 0 && fstat(fd_, &st_) == 0;
    }
    ~DirTimesKept() {
        if (kept_) {
            const timespec times[2] = {st_.st_atim, st_.st_mtim};
            futimens(fd_, times);  // not ours to change: left as it is when refused
        }
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    DirTimesKept(const DirTimesKept&) = delete;
    DirTimesKept& operator=(const DirTimesKept&) = delete;

private:
    int fd_;
    bool owned_ = false;
    bool kept_ = false;
    struct stat st_ {};
};

std::string parent_of(const std::string& host) {
    size_t cut = host.rfind('/');
    return cut == 0 ? "/" : host.substr(0, cut);
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// When the entry's inode came into being, where the file system tells it,
// else when it last changed (never earlier than its birth): an inode older
// than the master file was there, under some name, when it was written.
timespec made_or_changed(int dirfd, const std::string& name, const struct stat& st) {
    struct statx sx;
    if (statx(dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return timespec{sx.stx_btime.tv_sec, static_cast<long>(sx.stx_btime.tv_nsec)};
    return st.st_ctim;
}

// Whether another open file description holds the file locked.
bool locked_by_another(int fd) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

std::string join_key(int drive, const std::vector<std::string>& parts, size_t n) {
    std::string key(1, static_cast<char>('A' + drive));
    for (size_t i = 0; i < n; ++i) {
        key += '\\';
        key += parts[i];
    }
    return key;
}
}  // namespace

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

DirProbe posix_dir_probe() {
    DirProbe p;
    p.canonical_dir = [](const std::string& dir) -> std::optional<std::string> {
        char buf[PATH_MAX];
        if (!realpath(dir.c_str(), buf)) return std::nullopt;
        struct stat st;
        if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
        return std::string(buf);
    };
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

namespace {
// The host components of path below the root of the drive that holds it,
// split at "/" only: a name may hold anything else.
std::vector<std::string> parts_below(const std::string& root, const std::string& path) {
    std::string_view rest = root == "/" ? std::string_view(path).substr(1) : std::string_view(path).substr(root.size());
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string_view::npos) j = rest.size();
        if (j > i) parts.emplace_back(rest.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}
}  // namespace

HostFs::HostFs(DriveTable table, const std::string& cwd, NameRule rule)
    : table_(std::move(table)), rule_(rule), cwd_text_(cwd) {
    // The start drive holds the working directory (the longest such root).
    int best = drive_holding(table_, cwd);
    if (best >= 0) {
        current_ = start_drive_ = best;
        cwd_host_ = parts_below(table_[best]->root, cwd);
    } else {
        for (int d = 0; d < 26; ++d)
            if (table_[d]) {
                current_ = d;
                break;
            }
    }
    set_name_rule(rule);
}

std::optional<std::string> HostFs::dos_path_of(const std::string& host_path) const {
    int d = drive_holding(table_, host_path);
    if (d < 0) return std::nullopt;
    std::string dos = std::string(1, static_cast<char>('A' + d)) + ":\\";
    std::vector<std::string> parts = parts_below(table_[d]->root, host_path);
    for (size_t i = 0; i < parts.size(); ++i) dos += (i ? "\\" : "") + parts[i];
    return dos;
}

HostFs::HostFs(HostFs&&) noexcept = default;
HostFs& HostFs::operator=(HostFs&&) noexcept = default;

HostFs::~HostFs() {
    stop_read_ahead();
    for (auto& [host, id] : reserved_)
        if (id.fd >= 0) ::close(id.fd);
}

bool HostFs::still_reserved(const Identity& id, int dirfd, const std::string& name) const {
    struct stat st;
    return id.live && fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == id.dev &&
           st.st_ino == id.ino;
}

void HostFs::set_name_rule(NameRule rule) {
    rule_ = rule;
    dir_cache_.clear();
    fold_index_.clear();
    if (start_drive_ < 0) return;
    std::vector<std::string>& cwd = cwd_[start_drive_];
    cwd.clear();
    for (const std::string& part : cwd_host_) {
        if (!holds_component(rule_, part)) break;
        cwd.push_back(part);
    }
    cwd_cut_ = cwd_host_.size() - cwd.size();
}

bool HostFs::select_drive(int drive) {
    if (drive < 0 || drive >= 26 || !table_[drive]) return false;
    current_ = drive;
    return true;
}

std::string HostFs::current_dir() const {
    std::string s(1, static_cast<char>('A' + current_));
    s += ":\\";
    for (size_t i = 0; i < cwd_[current_].size(); ++i) {
        if (i) s += '\\';
        s += cwd_[current_][i];
    }
    return s;
}

std::optional<std::string> HostFs::find_name(int dirfd, const std::string& dir, const std::string& name,
                                            bool exact_only) {
    if (!holds_component(rule_, name)) return std::nullopt;
    struct stat st;
    if (!rule_.twins_hidden && fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    if (exact_only) return std::nullopt;
    std::string folded = upper_ascii(name);
    // A name missing from a kept index may have come since: scan once more.
    if (auto it = fold_index_.find(dir); it != fold_index_.end() && !it->second.count(folded)) fold_index_.erase(it);
    const FoldIndex& index = fold_index_of(dirfd, dir);
    auto hit = index.find(folded);
    if (hit == index.end() || hit->second.empty()) return std::nullopt;
    // The index may be stale; the name must still be there.
    if (fstatat(dirfd, hit->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return hit->second;
}

const FoldIndex& HostFs::fold_index_of(int dirfd, const std::string& dir) {
    auto it = fold_index_.find(dir);
    if (it != fold_index_.end()) return it->second;
    if (fold_index_.size() >= kFoldIndexLimit) fold_index_.clear();
    FoldIndex index;
    int scan = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, int (*)(DIR*)> d(scan >= 0 ? open_dir_stream(scan) : nullptr, closedir);
    while (dirent* e = d ? readdir(d.get()) : nullptr) {
        std::string n = e->d_name;
        if (!holds_component(rule_, n)) continue;  // never offered, never a twin
        add_to_fold_index(index, n);
    }
    return fold_index_.emplace(dir, std::move(index)).first->second;
}

bool HostFs::hidden_by_case_twin(const std::string& path) {
    if (!rule_.twins_hidden) return false;
    std::vector<std::string> parts;
    int drive = absolute_parts(path, parts);
    if (drive < 0 || parts.empty()) return false;
    const HostDir* dir = host_dir(drive, parts, parts.size() - 1);
    if (!dir) return false;
    const std::string host = dir->host;
    int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const FoldIndex& index = fold_index_of(fd, host);
    auto hit = index.find(upper_ascii(parts.back()));
    const bool twins = hit != index.end() && hit->second.empty();
    ::close(fd);
    return twins;
}

std::optional<std::string> HostFs::find_name(const std::string& dir, const std::string& name) {
    // The exact spelling needs no open of the directory.
    struct stat st;
    if (!rule_.twins_hidden && holds_component(rule_, name) &&
        fstatat(AT_FDCWD, host_child(dir, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto found = find_name(fd, dir, name);
    ::close(fd);
    return found;
}

std::optional<std::string> HostFs::listed_below(const std::string& dir, const std::string& name) const {
    if (!holds_component(rule_, name)) return std::nullopt;
    if (!rule_.twins_hidden) {
        if (seen_below_.count(host_child(dir, name))) return name;
        return std::nullopt;
    }
    // A form that folds case goes by the last listing's index: a name that
    // has gained a twin since it was seen is not offered.
    auto index = fold_index_.find(dir);
    if (index == fold_index_.end()) return std::nullopt;
    auto hit = index->second.find(upper_ascii(name));
    if (hit == index->second.end() || hit->second.empty() || !seen_below_.count(host_child(dir, hit->second)))
        return std::nullopt;
    return hit->second;
}

const HostFs::HostDir* HostFs::host_dir(int drive, const std::vector<std::string>& parts, size_t n) {
    if (n == 0) {
        root_dir_ = HostDir{table_[drive]->root, {}};
        return &root_dir_;
    }
    std::string key = join_key(drive, parts, n);
    if (auto it = dir_cache_.find(key); it != dir_cache_.end()) return &it->second;
    const HostDir* parent = host_dir(drive, parts, n - 1);
    if (!parent) return nullptr;
    HostDir dir{parent->host, parent->parts};
    // A subdirectory its parent's listing showed needs no lookup: listing it
    // checks that it is still the directory seen there.
    auto name = listed_below(dir.host, parts[n - 1]);
    const bool seen = name.has_value();
    if (!seen) name = find_name(dir.host, parts[n - 1]);
    if (!name) return nullptr;
    dir.host = host_child(dir.host, *name);
    dir.parts.push_back(*name);
    struct stat st;
    // A link to a directory counts.
    if (!seen && (stat(dir.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return nullptr;
    if (dir_cache_.size() >= kDirCacheLimit) dir_cache_.clear();
    return &dir_cache_.emplace(std::move(key), std::move(dir)).first->second;
}

int HostFs::absolute_parts(const std::string& path, std::vector<std::string>& parts) const {
    DosPath p = split_dos_path(path);
    int drive = p.drive < 0 ? current_ : p.drive;
    if (drive >= 26 || !table_[drive]) return -1;
    parts = apply_parts(p.rooted ? std::vector<std::string>{} : cwd_[drive], p.parts);
    return drive;
}

Resolved HostFs::resolve(const std::string& path) {
    Resolved r;
    std::vector<std::string> parts;
    int drive = absolute_parts(path, parts);
    if (drive < 0) {
        r.status = Lookup::NotReady;
        return r;
    }
    r.drive = drive;
    const std::string& root = table_[drive]->root;
    if (parts.empty()) {
        r.status = Lookup::Found;
        r.host = root;
        return r;
    }
    const HostDir* parent = host_dir(drive, parts, parts.size() - 1);
    // A name the form cannot hold is neither found nor made.
    if (!parent || !holds_component(rule_, parts.back())) return r;
    std::string parent_host = parent->host;
    r.parts = parent->parts;
    auto last = find_name(parent_host, parts.back());
    r.status = last ? Lookup::Found : Lookup::NotFound;
    r.parts.push_back(last ? *last : parts.back());
    r.host = host_child(parent_host, r.parts.back());
    return r;
}

bool HostFs::change_dir(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status != Lookup::Found) return false;
    struct stat st;
    if (stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    cwd_[r.drive] = r.parts;
    return true;
}

void HostFs::start_read_ahead(int workers, size_t path_limit) {
    walk_path_limit_ = path_limit;
    if (!pseudo_) pseudo_ = read_pseudo_fs();
    ahead_ = std::make_unique<ReadAhead>(workers, rule_, *pseudo_);
    if (ahead_->workers() == 0) ahead_.reset();
}

void HostFs::stop_read_ahead() {
    if (ahead_) ahead_->stop();
}

bool HostFs::list(const std::string& dir, std::vector<HostEntry>& out) {
    out.clear();
    // A walk lists each directory once: its path comes from the cache.
    std::vector<std::string> parts;
    int drive = absolute_parts(dir, parts);
    if (drive < 0) return false;
    const HostDir* host = host_dir(drive, parts, parts.size());
    if (!host) return false;
    const std::string path = host->host;
    if (!pseudo_) pseudo_ = read_pseudo_fs();
    // DOS lists no dot entries in a drive's root.
    const bool with_dots = !parts.empty();
    Listing l;
    bool read_ahead = false;
    std::optional<ReadAhead::Taken> known = ahead_ ? ahead_->take(path) : std::nullopt;
    if (known && known->listing && known->listing->with_dots == with_dots) {
        l = std::move(*known->listing);
        read_ahead = true;
    }
    if (!read_ahead) l = list_dir(path, rule_, *pseudo_, with_dots, times_);
    if (!l.opened) return false;
    // A subdirectory is listed only as the directory its parent's listing
    // saw: one swapped for a link since is not followed out of the tree.
    // The identity seen stays until a listing matches it, so the directory
    // swapped in is refused however often it is asked for.
    if (auto seen = seen_below_.find(path); seen != seen_below_.end()) {
        if (seen->second != l.identity) return false;
        seen_below_.erase(seen);
    }
    listed_[path] = l.identity;
    hidden_ += l.hidden;
    out = std::move(l.entries);
    if (l.whole && !l.pseudo && rule_.twins_hidden) {
        if (fold_index_.size() >= kFoldIndexLimit) fold_index_.clear();
        fold_index_[path] = std::move(l.index);
    }
    if (ahead_ && !(known && known->queued_below)) {
        std::vector<std::string> below;
        below.reserve(l.subdirs.size());
        for (const auto& sub : l.subdirs) below.push_back(sub.first);
        // The walk goes no deeper than its paths can name.
        const size_t longest = walk_path_limit_ ? table_[drive]->root.size() + walk_path_limit_ : SIZE_MAX;
        expect_below(path, known ? std::optional<WalkKey>(known->key) : std::nullopt, std::move(below), longest);
    }
    for (auto& [sub, identity] : l.subdirs) seen_below_.insert_or_assign(std::move(sub), identity);
    return l.whole;
}

void HostFs::expect_below(const std::string& path, std::optional<WalkKey> key, std::vector<std::string> subdirs,
                          size_t longest) {
    if (!key) {
        // Read ahead only once the walk is seen to go down into a directory
        // it listed: a walk of one level never waits for what it will not read.
        if (!descending_) {
            auto at = std::find(last_subdirs_.begin(), last_subdirs_.end(), path);
            if (at == last_subdirs_.end()) {
                last_subdirs_ = std::move(subdirs);
                return;
            }
            descending_ = true;
            const WalkKey above = ahead_->restart();
            const auto place = static_cast<uint32_t>(at - last_subdirs_.begin());
            ahead_->expect(above, std::vector<std::string>(at + 1, last_subdirs_.end()), place + 1, longest);
            last_subdirs_.clear();
            key = above;
            key->push_back(place);
        } else {
            key = ahead_->restart();
        }
    }
    ahead_->expect(*key, subdirs, 0, longest);
}

int HostFs::open_parent_nofollow(const Resolved& r) {
    // Each directory on the way is opened without following a link, so a
    // directory swapped for a link cannot lead outside the drive.
    int fd = ::open(table_[r.drive]->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i + 1 < r.parts.size(); ++i) {
        int next = openat(fd, r.parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

void HostFs::forget(const std::string& dir_host, const std::string& name, bool was_directory) {
    if (auto it = fold_index_.find(dir_host); it != fold_index_.end()) it->second.erase(upper_ascii(name));
    if (!was_directory) return;
    // Only a removed directory can stand in the directory cache, with what lay below it.
    const std::string gone = host_child(dir_host, name);
    std::erase_if(dir_cache_, [&](const auto& entry) {
        const std::string& h = entry.second.host;
        return h == gone || (h.size() > gone.size() && h.compare(0, gone.size(), gone) == 0 && h[gone.size()] == '/');
    });
}

namespace {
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

bool HostFs::as_listed(int fd, const std::string& dir) const {
    auto it = listed_.find(dir);
    struct stat st;
    return it != listed_.end() && fstat(fd, &st) == 0 && DirIdentity{st.st_dev, st.st_ino} == it->second;
}

bool HostFs::same_file(const std::string& a, const std::string& b) {
    Resolved ra = resolve(a), rb = resolve(b);
    if (ra.status != Lookup::Found || rb.status != Lookup::Found) return false;
    // The run's own file is the one its name leads to, through a link too.
    struct stat sa, sb;
    if (lstat(ra.host.c_str(), &sa) != 0 || stat(rb.host.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool HostFs::same_bytes(const std::string& a, const std::string& b) {
    Resolved ra = resolve(a), rb = resolve(b);
    if (ra.status != Lookup::Found || rb.status != Lookup::Found) return false;
    int fa = ::open(ra.host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int fb = fa >= 0 ? ::open(rb.host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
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

uint64_t HostFs::file_id(const std::string& path) {
    Resolved r = resolve(path);
    struct stat st;
    if (r.status != Lookup::Found || stat(r.host.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_ino);
}

bool HostFs::keep_entries_older_than(const std::string& path) {
    Resolved r = resolve(path);
    struct stat st;
    if (r.status != Lookup::Found || stat(r.host.c_str(), &st) != 0) {
        keep_all_ = true;
        return false;
    }
    keep_before_ = st.st_mtim;
    return true;
}

int HostFs::unlink_checked(int dirfd, const std::string& name, bool directory) {
    struct stat st;
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (directory) return S_ISDIR(st.st_mode) ? unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) : -1;
    if (S_ISDIR(st.st_mode)) return -1;
    // The read-only attribute protects a file from deletion.
    if (attributes_of(st.st_mode, name) & ATTR_READONLY) return -1;
    return unlinkat(dirfd, name.c_str(), 0);
}

Removal HostFs::unlink_listed(int dirfd, const std::string& dir_host, const std::string& name, bool directory,
                              const ListedFile* seen) {
    struct stat dir, st;
    if (fstat(dirfd, &dir) != 0 || fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Removal::Failed;
    if (directory != S_ISDIR(st.st_mode)) return Removal::Failed;
    // The read-only attribute protects a file or a directory from deletion,
    // root's included.
    if (attributes_of(st.st_mode, name) & ATTR_READONLY) return Removal::Failed;
    if (directory) {
        // A directory is removed only as the one its listing, or its
        // parent's, saw.
        const std::string host = host_child(dir_host, name);
        const DirIdentity now{st.st_dev, st.st_ino};
        auto listed = listed_.find(host);
        if (listed != listed_.end() && listed->second != now) return Removal::Changed;
        auto below = seen_below_.find(host);
        if (below != seen_below_.end() && below->second != now) return Removal::Changed;
    }
    if (!directory && S_ISREG(st.st_mode)) {
        int f = openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) return Removal::Failed;
        struct stat of;
        const bool same = fstat(f, &of) == 0 && of.st_dev == st.st_dev && of.st_ino == st.st_ino;
        const bool in_use = same && locked_by_another(f);
        ::close(f);
        if (!same) return Removal::Changed;
        if (in_use) return Removal::InUse;
    }
    if (!directory && seen) {
        // The listing's file, or another put in its place since.
        if (st.st_dev != dir.st_dev || (seen->id && static_cast<uint64_t>(st.st_ino) != seen->id))
            return Removal::Changed;
        const int64_t size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? st.st_size : 0;
        const PackedTime t = times_.pack(st.st_mtime);
        if (size != seen->size || date_number(t.date) != seen->date || time_number(t.time) != seen->time)
            return Removal::Changed;
    }
    if (keep_all_ || (keep_before_ && before(made_or_changed(dirfd, name, st), *keep_before_)))
        return Removal::Predates;
    // The last look, right before the unlink: the window is this pair.
    struct stat last;
    if (fstatat(dirfd, name.c_str(), &last, AT_SYMLINK_NOFOLLOW) != 0) return Removal::Failed;
    if (last.st_dev != st.st_dev || last.st_ino != st.st_ino || last.st_size != st.st_size ||
        last.st_mtim.tv_sec != st.st_mtim.tv_sec || last.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return Removal::Changed;
    return unlinkat(dirfd, name.c_str(), directory ? AT_REMOVEDIR : 0) == 0 ? Removal::Removed : Removal::Failed;
}

int HostFs::unlink_reserved(int dirfd, const std::string& name) {
    DirTimesKept times(dirfd);
    return unlink_checked(dirfd, name, false);
}

int HostFs::delete_file(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    auto mine = reserved_.find(r.host);
    // A file this run reserved is found in the directory its path leads to
    // and deleted only as that file; anything else is reached without
    // following a link on the way.
    int fd = mine != reserved_.end() ? ::open(parent_of(r.host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                     : open_parent_nofollow(r);
    if (fd < 0) return -1;
    const std::string& name = r.parts.back();
    int rc = -1;
    // A reserved name is deleted only while it is the file reserved, and
    // never again once given up: another run may have taken it since.
    if (mine == reserved_.end())
        rc = unlink_checked(fd, name, false);
    else if (still_reserved(mine->second, fd, name))
        rc = unlink_reserved(fd, name);
    ::close(fd);
    if (mine != reserved_.end()) {
        mine->second.live = false;
        if (mine->second.fd >= 0) ::close(mine->second.fd);
        mine->second.fd = -1;
    }
    if (rc == 0) forget(r.host.substr(0, r.host.rfind('/')), name, false);
    return rc == 0 ? 0 : -1;
}

int HostFs::remove_dir(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    int fd = open_parent_nofollow(r);
    if (fd < 0) return -1;
    int rc = unlink_checked(fd, r.parts.back(), true);
    ::close(fd);
    if (rc == 0) forget(r.host.substr(0, r.host.rfind('/')), r.parts.back(), true);
    return rc == 0 ? 0 : -1;
}

int HostFs::open_beneath(const std::string& root, const std::string& relative, std::string& last,
                         std::string& dir_host) {
    // Every component is checked before any call: an empty one, "." or "..",
    // or one holding a separator or a name the form cannot hold is refused.
    std::vector<std::string> parts;
    size_t i = 0;
    for (;;) {
        size_t j = relative.find('\\', i);
        std::string part = relative.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!holds_component(rule_, part)) return -1;
        parts.push_back(std::move(part));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    Resolved r = resolve(root);
    if (r.status != Lookup::Found) return -1;
    int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    dir_host = r.host;
    // Names below the root come from listings: where the form lists the
    // host's spelling, that spelling alone is looked for, so a vanished
    // entry never leads to another of its name but for case. Every
    // directory on the way must still be the one that was listed.
    const bool exact = !rule_.twins_hidden;
    if (fd >= 0 && !as_listed(fd, dir_host)) {
        ::close(fd);
        return -1;
    }
    // Removal stays on the search path's mount: a mount inside the tree (a
    // network share, a disk, a bind mount) is not the tree's to empty.
    const uint64_t root_mount = fd >= 0 ? mount_of(fd) : 0;
    for (size_t k = 0; fd >= 0 && k + 1 < parts.size(); ++k) {
        auto name = find_name(fd, dir_host, parts[k], exact);
        int next = name ? openat(fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
        if (name) dir_host = host_child(dir_host, *name);
        if (fd >= 0 && (!as_listed(fd, dir_host) || mount_of(fd) != root_mount)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return -1;
    auto name = find_name(fd, dir_host, parts.back(), exact);
    if (!name) {
        ::close(fd);
        return -1;
    }
    last = *name;
    return fd;
}

Removal HostFs::delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile* seen) {
    std::string last, dir_host;
    int fd = open_beneath(root, relative, last, dir_host);
    if (fd < 0) return Removal::Failed;
    Removal rc = unlink_listed(fd, dir_host, last, false, seen);
    ::close(fd);
    if (rc == Removal::Removed) forget(dir_host, last, false);
    return rc;
}

Removal HostFs::remove_dir_beneath(const std::string& root, const std::string& relative) {
    std::string last, dir_host;
    int fd = open_beneath(root, relative, last, dir_host);
    if (fd < 0) return Removal::Failed;
    Removal rc = unlink_listed(fd, dir_host, last, true, nullptr);
    ::close(fd);
    if (rc == Removal::Removed) forget(dir_host, last, true);
    return rc;
}

int HostFs::create_exclusive(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status == Lookup::Found) return 1;
    if (r.host.empty()) return -1;
    // All the record of a reservation needs is had before the file is made:
    // a file made and then, short of memory, not recorded would outlive the run.
    const std::string parent = parent_of(r.host);
    std::string dos = path;
    auto [slot, fresh] = reserved_.try_emplace(r.host, Identity{-1, 0, 0, std::string(), false});
    int fd, error;
    {
        DirTimesKept times(parent);
        fd = ::open(r.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        error = errno;
    }
    struct stat st;
    // Locked while it is ours: another run's removal of extras leaves it.
    const bool made = fd >= 0;
    if (!made || fstat(fd, &st) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (made) {
            ::close(fd);
            DirTimesKept times(parent);
            ::unlink(r.host.c_str());
        }
        if (fresh) reserved_.erase(slot);
        return !made && error == EEXIST ? 1 : -1;
    }
    if (slot->second.fd >= 0) ::close(slot->second.fd);
    slot->second = Identity{fd, st.st_dev, st.st_ino, std::move(dos), true};
    fold_index_.erase(parent);
    return 0;
}

std::unique_ptr<ByteChannel> HostFs::open(const std::string& path, OpenMode mode) {
    Resolved r = resolve(path);
    if (r.host.empty() || r.parts.empty()) return nullptr;
    if (mode == OpenMode::Read && r.status != Lookup::Found) return nullptr;
    auto mine = reserved_.find(r.host);
    int flags = O_RDONLY;
    if (mode == OpenMode::Write) {
        // A reserved name is opened only as the file reserved, never made
        // anew: another run may own that name now.
        flags = O_WRONLY | O_NOFOLLOW | (mine == reserved_.end() ? O_CREAT : 0);
    }
    // Not blocking: a FIFO or a device is refused, not waited on.
    int fd = ::open(r.host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // As DOS and OS/2 refuse, a read-only file is not written over.
    if (ok && mode == OpenMode::Write && mine == reserved_.end()) ok = (st.st_mode & S_IWUSR) != 0;
    if (ok && mine != reserved_.end())
        ok = mine->second.live && st.st_dev == mine->second.dev && st.st_ino == mine->second.ino;
    // Held locked while it is written, as the working files are, so that
    // another run's removal of extras keeps it; a file another run writes
    // is not written over.
    if (ok && mode == OpenMode::Write && mine == reserved_.end()) ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ok && mode == OpenMode::Write) ok = ftruncate(fd, 0) == 0;
    if (ok) ok = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!ok) {
        ::close(fd);
        return nullptr;
    }
    if (r.status != Lookup::Found) fold_index_.erase(r.host.substr(0, r.host.rfind('/')));
    return std::make_unique<FdChannel>(fd);
}

namespace {
// What a file written at `name` in the open directory would write over:
// 0 = nothing, 1 = a file open would write (its status in st), -1 = one it
// refuses: a link, which is never followed, anything but a regular file,
// a read-only file, one this user may not write.
int write_target(int dirfd, const std::string& name, struct stat& st) {
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return -1;
    return faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) == 0 ? 1 : -1;
}
}  // namespace

bool HostFs::replaceable(const std::string& path) {
    Resolved r = resolve(path);
    if (r.host.empty() || r.parts.empty()) return false;
    if (r.status != Lookup::Found) return true;
    // The directory the user's path leads to; the last name is not followed.
    int fd = ::open(parent_of(r.host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = write_target(fd, r.parts.back(), st) >= 0;
    ::close(fd);
    return ok;
}

int HostFs::replace(const std::string& fresh, const std::string& path) {
    Resolved rf = resolve(fresh), rt = resolve(path);
    auto mine = reserved_.find(rf.host);
    if (rf.status != Lookup::Found || rt.parts.empty() || mine == reserved_.end()) return -1;
    const std::string dir = rf.host.substr(0, rf.host.rfind('/'));
    if (rt.host.substr(0, rt.host.rfind('/')) != dir) return -1;
    // Both names in the one directory, so the rename is one step inside it:
    // the directory as the reservation named it, links on the way followed as
    // the user's path does, and the reserved file's identity checked in it.
    int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    Identity& id = mine->second;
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
        fold_index_.erase(dir);
    }
    ::close(dirfd);
    return ok ? 0 : -1;
}

bool HostFs::copy(const std::string& from, const std::string& to) {
    auto in = open(from, OpenMode::Read);
    auto out = in ? open(to, OpenMode::Write) : nullptr;
    if (!in || !out) {
        // A reserved target stays empty, and an empty working copy is no
        // master file: it goes.
        if (auto mine = reserved_.find(resolve(to).host); mine != reserved_.end() && mine->second.live)
            delete_file(to);
        return false;
    }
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
    // A partial copy would read as a master file cut short: none is left.
    if (!ok) delete_file(to);
    return ok;
}

std::vector<std::string> HostFs::remove_leftover_reservations() {
    std::vector<std::string> removed;
    for (auto& [host, id] : reserved_) {
        if (still_reserved(id, AT_FDCWD, host)) {
            DirTimesKept times(parent_of(host));
            if (::unlink(host.c_str()) == 0) removed.push_back(id.dos);
        }
        if (id.fd >= 0) ::close(id.fd);
    }
    reserved_.clear();
    return removed;
}

std::optional<std::string> HostFs::label(int drive) const {
    if (drive < 0 || drive >= 26 || !table_[drive]) return std::nullopt;
    return table_[drive]->label;
}

}  // namespace travo::host
