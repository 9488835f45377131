#include "platform/host/resolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/dos_path.h"
#include "platform/host/long_path.h"

namespace travo::host {

namespace {
// A walk needs the directories on its way down, not all it has seen.
constexpr size_t kDirCacheLimit = 1024;
// At its limit a cache is emptied whole. That costs only repeated lookups, but pointers and
// references into it die.
constexpr size_t kFoldIndexLimit = 64;

// Drive 2 with parts A, B and n = 1 gives "C\A". Case is not folded here, so two spellings of one
// directory are two keys.
std::string join_key(int drive, const std::vector<std::string>& parts, size_t n) {
    std::string key(1, static_cast<char>('A' + drive));
    for (size_t i = 0; i < n; ++i) {
        key += '\\';
        key += parts[i];
    }
    return key;
}

// The host components of path below the root of the drive that holds it,
// split at "/" only: a name may hold anything else.
std::vector<std::string> parts_below(const std::string& root, const std::string& path) {
    // The path must lie at or below root. Root "/" is itself the slash; any other root leaves one
    // in front: "/home/u" taken from "/home/u/a//b" leaves "/a//b", which splits into a and b.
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

Resolver::Resolver(DriveTable table, const std::string& cwd, NameRule rule, const ListedDirs& listed)
    : table_(std::move(table)), rule_(rule), listed_(listed), cwd_text_(cwd) {
    // The start drive holds the working directory (the longest such root).
    int best = drive_holding(table_, cwd);
    if (best >= 0) {
        current_ = start_drive_ = best;
        cwd_host_ = parts_below(table_[best]->root, cwd);
    } else {
        // No drive holds the working directory: the first drive in the table becomes current, at
        // its root, and start_drive_ stays -1.
        for (int d = 0; d < 26; ++d)
            if (table_[d]) {
                current_ = d;
                break;
            }
    }
    // Needs start_drive_ and cwd_host_ set above, since it fills the start drive's current
    // directory from them.
    set_name_rule(rule);
}

std::optional<std::string> Resolver::dos_path_of(const std::string& host_path) const {
    int d = drive_holding(table_, host_path);
    if (d < 0) return std::nullopt;
    std::string dos = std::string(1, static_cast<char>('A' + d)) + ":\\";
    std::vector<std::string> parts = parts_below(table_[d]->root, host_path);
    std::string core;
    for (size_t i = 0; i < parts.size(); ++i) {
        core_spelling(rule_, parts[i], core);
        dos += (i ? "\\" : "") + core;
    }
    return dos;
}

void Resolver::set_name_rule(NameRule rule) {
    rule_ = rule;
    dir_cache_.clear();
    found_.clear();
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

bool Resolver::select_drive(int drive) {
    if (drive < 0 || drive >= 26 || !table_[drive]) return false;
    current_ = drive;
    return true;
}

std::string Resolver::current_dir() const {
    std::string s(1, static_cast<char>('A' + current_));
    s += ":\\";
    std::string core;
    for (size_t i = 0; i < cwd_[current_].size(); ++i) {
        if (i) s += '\\';
        core_spelling(rule_, cwd_[current_][i], core);
        s += core;
    }
    return s;
}

std::optional<std::string> Resolver::find_name(int dirfd, const std::string& dir, const std::string& name,
                                               bool exact_only) {
    if (!holds_component(rule_, name)) return std::nullopt;
    struct stat st;
    if (!rule_.twins_hidden && fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    if (exact_only || !rule_.folds_case) return std::nullopt;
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

// The reference holds only until the index is next cleared or this directory's entry erased.
const FoldIndex& Resolver::fold_index_of(int dirfd, const std::string& dir) {
    auto it = fold_index_.find(dir);
    if (it != fold_index_.end()) return it->second;
    if (fold_index_.size() >= kFoldIndexLimit) fold_index_.clear();
    FoldIndex index;
    // A fresh open of "." reads from the start and leaves the read position of dirfd alone.
    int scan = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, int (*)(DIR*)> d(scan >= 0 ? open_dir_stream(scan) : nullptr, closedir);
    while (dirent* e = d ? readdir(d.get()) : nullptr) {
        std::string n = e->d_name;
        if (!holds_component(rule_, n)) continue;  // never offered, never a twin
        add_to_fold_index(index, n);
    }
    return fold_index_.emplace(dir, std::move(index)).first->second;
}

bool Resolver::hidden_by_case_twin(const std::string& path) {
    if (!rule_.twins_hidden) return false;
    std::vector<std::string> parts;
    int drive = absolute_parts(path, parts);
    if (drive < 0 || parts.empty()) return false;
    const HostDir* dir = host_dir(drive, parts, parts.size() - 1);
    if (!dir) return false;
    const std::string host = dir->host;
    int fd = open_path(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const FoldIndex& index = fold_index_of(fd, host);
    auto hit = index.find(upper_ascii(parts.back()));
    const bool twins = hit != index.end() && hit->second.empty();
    ::close(fd);
    return twins;
}

std::optional<std::string> Resolver::find_name(const std::string& dir, const std::string& name) {
    // The exact spelling needs no open of the directory.
    struct stat st;
    if (!rule_.twins_hidden && holds_component(rule_, name) && stat_path(host_child(dir, name), st, false) == 0)
        return name;
    if (!rule_.folds_case) return std::nullopt;
    int fd = open_path(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto found = find_name(fd, dir, name);
    ::close(fd);
    return found;
}

std::optional<std::string> Resolver::listed_below(const std::string& dir, const std::string& name) const {
    if (!holds_component(rule_, name)) return std::nullopt;
    if (!rule_.twins_hidden) {
        if (listed_.seen_below(host_child(dir, name))) return name;
        return std::nullopt;
    }
    // A form that folds case goes by the last listing's index: a name that
    // has gained a twin since it was seen is not offered.
    auto index = fold_index_.find(dir);
    // Without an index nothing is known of twins, so host_dir falls back on find_name.
    if (index == fold_index_.end()) return std::nullopt;
    auto hit = index->second.find(upper_ascii(name));
    if (hit == index->second.end() || hit->second.empty() || !listed_.seen_below(host_child(dir, hit->second)))
        return std::nullopt;
    return hit->second;
}

const Resolver::HostDir* Resolver::host_dir(int drive, const std::vector<std::string>& parts, size_t n) {
    if (n == 0) {
        root_dir_ = HostDir{table_[drive]->root};
        return &root_dir_;
    }
    std::string key = join_key(drive, parts, n);
    if (auto it = dir_cache_.find(key); it != dir_cache_.end()) return &it->second;
    const HostDir* parent = host_dir(drive, parts, n - 1);
    if (!parent) return nullptr;
    return child_dir(std::move(key), *parent, parts[n - 1]);
}

const Resolver::HostDir* Resolver::child_dir(std::string key, const HostDir& parent, const std::string& part) {
    // A subdirectory its parent's listing showed needs no lookup: listing it
    // checks that it is still the directory seen there.
    auto name = listed_below(parent.host, part);
    const bool seen = name.has_value();
    if (!seen) name = find_name(parent.host, part);
    if (!name) return nullptr;
    HostDir dir{host_child(parent.host, *name)};
    struct stat st;
    // A link to a directory counts.
    if (!seen && (stat_path(dir.host, st) != 0 || !S_ISDIR(st.st_mode))) return nullptr;
    if (dir_cache_.size() >= kDirCacheLimit) {
        dir_cache_.clear();
        found_.clear();
    }
    return &dir_cache_.emplace(std::move(key), std::move(dir)).first->second;
}

const Resolver::HostDir* Resolver::below_found(const std::string& path, std::string& key) {
    // A path found and one plain name more, with its backslash: what
    // absolute_parts makes of it is that one's parts and the name's host
    // spelling. The walk has left the directories it is not below.
    if (path.empty() || path.back() != '\\') return nullptr;
    while (!found_.empty() && !(path.size() > found_.back().path_size + 1 &&
                                path.compare(0, found_.back().path_size, found_path_, 0, found_.back().path_size) == 0))
        found_.pop_back();
    if (found_.empty()) return nullptr;
    const Found above = found_.back();
    const std::string_view name = std::string_view(path).substr(above.path_size, path.size() - above.path_size - 1);
    if (name == "." || name == ".." || name.find_first_of("\\/") != std::string_view::npos) return nullptr;
    std::string part(name);
    if (rule_.to_host) {
        std::string host;
        part = host_component(rule_, part, host) ? std::move(host) : std::string("/");
    }
    key.assign(found_key_, 0, above.key_size);
    key += '\\';
    key += part;
    if (auto it = dir_cache_.find(key); it != dir_cache_.end()) return &it->second;
    return child_dir(key, *above.dir, part);
}

int Resolver::absolute_parts(const std::string& path, std::vector<std::string>& parts) const {
    DosPath p = split_dos_path(path);
    int drive = p.drive < 0 ? current_ : p.drive;
    if (drive >= 26 || !table_[drive]) return -1;
    // In the host's spelling. A component the rule cannot give back becomes
    // "/", which no host name is: no lookup finds it, none makes it.
    if (rule_.to_host)
        for (std::string& part : p.parts) {
            if (part == "." || part == "..") continue;
            std::string host;
            part = host_component(rule_, part, host) ? std::move(host) : std::string("/");
        }
    parts = apply_parts(p.rooted ? std::vector<std::string>{} : cwd_[drive], p.parts);
    return drive;
}

Resolved Resolver::resolve(const std::string& path) {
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
    r.parts = parts_below(root, parent_host);
    auto last = find_name(parent_host, parts.back());
    r.status = last ? Lookup::Found : Lookup::NotFound;
    r.parts.push_back(last ? *last : parts.back());
    r.host = host_child(parent_host, r.parts.back());
    return r;
}

bool Resolver::change_dir(const std::string& path) {
    Resolved r = resolve(path);
    if (r.status != Lookup::Found) return false;
    struct stat st;
    if (stat_path(r.host, st) != 0 || !S_ISDIR(st.st_mode)) return false;
    cwd_[r.drive] = r.parts;
    return true;
}

std::optional<FoundDir> Resolver::find_dir(const std::string& path) {
    // A walk lists each directory once: its path comes from the cache, and
    // where it goes down by one name, from the directory above it.
    std::string key;
    if (const HostDir* dir = below_found(path, key)) {
        found_path_ = path;
        found_key_ = std::move(key);
        found_.push_back(Found{found_path_.size(), found_key_.size(), dir});
        return FoundDir{dir->host, found_drive_, false};
    }
    std::vector<std::string> parts;
    int drive = absolute_parts(path, parts);
    if (drive < 0) return std::nullopt;
    const HostDir* dir = host_dir(drive, parts, parts.size());
    if (!dir) return std::nullopt;
    // Only a drive's rooted path names the same directory whatever the
    // current directories are.
    const bool rooted = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    found_.clear();
    if (rooted && path.back() == '\\' && !parts.empty()) {
        found_path_ = path;
        found_key_ = join_key(drive, parts, parts.size());
        found_drive_ = drive;
        found_.push_back(Found{found_path_.size(), found_key_.size(), dir});
    }
    return FoundDir{dir->host, drive, parts.empty()};
}

void Resolver::keep_fold_index(const std::string& dir, FoldIndex index) {
    if (fold_index_.size() >= kFoldIndexLimit) fold_index_.clear();
    fold_index_[dir] = std::move(index);
}

void Resolver::forget(const std::string& dir_host, const std::string& name, bool was_directory) {
    if (auto it = fold_index_.find(dir_host); it != fold_index_.end()) it->second.erase(upper_ascii(name));
    if (!was_directory) return;
    // Only a removed directory can stand in the directory cache, with what lay below it.
    const std::string gone = host_child(dir_host, name);
    found_.clear();
    std::erase_if(dir_cache_, [&](const auto& entry) {
        const std::string& h = entry.second.host;
        return h == gone || (h.size() > gone.size() && h.compare(0, gone.size(), gone) == 0 && h[gone.size()] == '/');
    });
}

std::optional<std::string> Resolver::label(int drive) const {
    if (drive < 0 || drive >= 26 || !table_[drive]) return std::nullopt;
    return table_[drive]->label;
}

}  // namespace travo::host
