#include "platform/host/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/host/dos_names.h"
#include "platform/host/dos_path.h"
#include "platform/platform.h"

namespace travo::host {

namespace {
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;
// A walk needs the directories on its way down, not all it has seen.
constexpr size_t kDirCacheLimit = 8192;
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
    bool close() override {
        if (fd_ < 0) return true;
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

private:
    int fd_;
};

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

HostFs::HostFs(DriveTable table, const std::string& cwd) : table_(std::move(table)) {
    // The start drive holds the working directory (the longest such root).
    int best = -1;
    size_t best_len = 0;
    for (int d = 0; d < 26; ++d) {
        if (!table_[d]) continue;
        const std::string& root = table_[d]->root;
        bool inside = root == "/" || cwd == root ||
                      (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 && cwd[root.size()] == '/');
        if (inside && (best < 0 || root.size() > best_len)) {
            best = d;
            best_len = root.size();
        }
    }
    if (best >= 0) {
        current_ = best;
        std::string rest = table_[best]->root == "/" ? cwd.substr(1) : cwd.substr(best_len);
        cwd_[best] = split_dos_path(rest).parts;
    } else {
        for (int d = 0; d < 26; ++d)
            if (table_[d]) {
                current_ = d;
                break;
            }
    }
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

std::optional<std::string> HostFs::find_name(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
    if (fstatat(AT_FDCWD, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    std::string folded = upper_ascii(name);
    auto it = fold_index_.find(dir);
    // A name missing from a kept index may have come since: scan once more.
    if (it != fold_index_.end() && !it->second.count(folded)) {
        fold_index_.erase(it);
        it = fold_index_.end();
    }
    if (it == fold_index_.end()) {
        if (fold_index_.size() >= kFoldIndexLimit) fold_index_.clear();
        std::unordered_map<std::string, std::string> index;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                auto [pos, fresh] = index.emplace(upper_ascii(n), n);
                if (!fresh) pos->second.clear();  // two spellings: ambiguous
            }
            closedir(d);
        }
        it = fold_index_.emplace(dir, std::move(index)).first;
    }
    auto hit = it->second.find(folded);
    if (hit == it->second.end() || hit->second.empty()) return std::nullopt;
    // The index may be stale; the name must still be there.
    std::string path = dir == "/" ? "/" + hit->second : dir + "/" + hit->second;
    if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return hit->second;
}

std::optional<std::string> HostFs::host_dir(int drive, const std::vector<std::string>& parts, size_t n) {
    if (n == 0) return table_[drive]->root;
    std::string key = join_key(drive, parts, n);
    if (auto it = dir_cache_.find(key); it != dir_cache_.end()) return it->second;
    auto parent = host_dir(drive, parts, n - 1);
    if (!parent) return std::nullopt;
    auto name = find_name(*parent, parts[n - 1]);
    if (!name) return std::nullopt;
    std::string host = *parent == "/" ? "/" + *name : *parent + "/" + *name;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;  // a link to a directory counts
    if (dir_cache_.size() >= kDirCacheLimit) dir_cache_.clear();
    dir_cache_.emplace(std::move(key), host);
    return host;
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
    auto parent = host_dir(drive, parts, parts.size() - 1);
    if (!parent) return r;
    // Host spelling of the directories on the way, from the cached host path.
    if (*parent != root) r.parts = split_dos_path(parent->substr(root == "/" ? 1 : root.size() + 1)).parts;
    auto last = find_name(*parent, parts.back());
    r.status = last ? Lookup::Found : Lookup::NotFound;
    r.parts.push_back(last ? *last : parts.back());
    r.host = (*parent == "/" ? "/" : *parent + "/") + r.parts.back();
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

bool HostFs::list(const std::string& dir, std::vector<HostEntry>& out) {
    out.clear();
    // A walk lists each directory once: its path comes from the cache.
    std::vector<std::string> parts;
    int drive = absolute_parts(dir, parts);
    if (drive < 0) return false;
    auto host = host_dir(drive, parts, parts.size());
    if (!host) return false;
    int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    struct stat self;
    if (fstat(fd, &self) != 0) {
        closedir(d);
        return false;
    }
    if (!parts.empty()) {
        // DOS lists no dot entries in a drive's root.
        PackedTime t = times_.pack(self.st_mtime);
        for (const char* dot : {".", ".."}) out.push_back(HostEntry{dot, ATTR_DIRECTORY, t.date, t.time, 0});
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
        PackedTime t = times_.pack(st.st_mtime);
        int64_t size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? st.st_size : 0;
        out.push_back(HostEntry{std::move(name), static_cast<uint16_t>(attributes_of(st.st_mode, e->d_name)), t.date,
                                t.time, size});
    }
    closedir(d);
    return true;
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

void HostFs::forget(const Resolved& r, bool was_directory) {
    // Only a removed directory can stand in the directory cache, with what lay below it.
    if (was_directory) dir_cache_.clear();
    fold_index_.erase(r.host.substr(0, r.host.rfind('/')));
}

bool HostFs::same_file(const std::string& a, const std::string& b) {
    Resolved ra = resolve(a), rb = resolve(b);
    if (ra.status != Lookup::Found || rb.status != Lookup::Found) return false;
    struct stat sa, sb;
    if (lstat(ra.host.c_str(), &sa) != 0 || lstat(rb.host.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int HostFs::delete_file(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    int fd = open_parent_nofollow(r);
    if (fd < 0) return -1;
    struct stat st;
    int rc = -1;
    if (fstatat(fd, r.parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        rc = unlinkat(fd, r.parts.back().c_str(), 0);
    ::close(fd);
    if (rc == 0) forget(r, false);
    return rc == 0 ? 0 : -1;
}

int HostFs::remove_dir(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status != Lookup::Found || r.parts.empty()) return -1;
    int fd = open_parent_nofollow(r);
    if (fd < 0) return -1;
    int rc = unlinkat(fd, r.parts.back().c_str(), AT_REMOVEDIR);
    ::close(fd);
    if (rc == 0) forget(r, true);
    return rc == 0 ? 0 : -1;
}

int HostFs::create_exclusive(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status == Lookup::Found) return 1;
    if (r.host.empty()) return -1;
    int fd = ::open(r.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? 1 : -1;
    ::close(fd);
    fold_index_.erase(r.host.substr(0, r.host.rfind('/')));
    return 0;
}

std::unique_ptr<ByteChannel> HostFs::open(const std::string& path, OpenMode mode) {
    Resolved r = resolve(path);
    if (r.host.empty() || r.parts.empty()) return nullptr;
    if (mode == OpenMode::Read && r.status != Lookup::Found) return nullptr;
    int flags = mode == OpenMode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    int fd = ::open(r.host.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (r.status != Lookup::Found) fold_index_.erase(r.host.substr(0, r.host.rfind('/')));
    return std::make_unique<FdChannel>(fd);
}

bool HostFs::copy(const std::string& from, const std::string& to) {
    auto in = open(from, OpenMode::Read);
    if (!in) return false;
    auto out = open(to, OpenMode::Write);
    if (!out) return false;
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
        long n = in->read(buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 || !out->write(buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = out->close() && ok;
    // A partial copy would read as a master file cut short: none is left.
    if (!ok) delete_file(to);
    return ok;
}

std::optional<std::string> HostFs::label(int drive) const {
    if (drive < 0 || drive >= 26 || !table_[drive]) return std::nullopt;
    return table_[drive]->label;
}

}  // namespace travo::host
