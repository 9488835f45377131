#include "platform/host/dir_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "platform/host/digest.h"
#include "platform/host/entry_stats.h"
#include "platform/host/long_path.h"

namespace travo::host {

PseudoFs read_pseudo_fs() {
    // The kernel's views hold no data, only an endless, changing picture of
    // the kernel.
    static const char* const kPseudo[] = {"proc",      "sysfs",    "devtmpfs", "devpts",      "cgroup",
                                          "cgroup2",   "tracefs",  "debugfs",  "securityfs",  "pstore",
                                          "bpf",       "configfs", "fusectl",  "binfmt_misc", "efivarfs",
                                          "selinuxfs", "mqueue",   "nsfs",     "rpc_pipefs",  "autofs"};
    PseudoFs p;
    if (FILE* f = std::fopen("/proc/self/mountinfo", "re")) {
        p.mounts_read = true;
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            unsigned major = 0, minor = 0;
            if (std::sscanf(line, "%*u %*u %u:%u", &major, &minor) != 2) continue;
            const char* sep = std::strstr(line, " - ");
            if (!sep) continue;
            char type[64] = {0};
            if (std::sscanf(sep + 3, "%63s", type) != 1) continue;
            for (const char* t : kPseudo)
                if (std::strcmp(type, t) == 0) p.devs.push_back(makedev(major, minor));
        }
        std::fclose(f);
    }
    return p;
}

bool PseudoFs::holds(int fd, dev_t dev) const {
    for (dev_t d : devs)
        if (d == dev) return true;
    if (mounts_read) return false;  // the mount table named them all
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x1cd1:      // devpts
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x74726163:  // tracefs
    case 0x64626720:  // debugfs
    case 0x73636673:  // securityfs
        return true;
    default: return false;
    }
}

DIR* open_dir_stream(int fd) {
    if (DIR* d = fdopendir(fd)) return d;
    const bool no_memory = errno == ENOMEM;
    ::close(fd);
    if (no_memory) throw std::bad_alloc();
    return nullptr;
}

namespace {
// getdents64 into a buffer of the reader's own: no directory stream, whose
// making would look at the directory once more.
constexpr size_t kBufferSize = 32 * 1024;
// Where the fields of a struct linux_dirent64 lie.
constexpr size_t kRecordSizeAt = 16;
constexpr size_t kNameAt = 19;

struct Closer {
    int fd;
    HeldDir* held = nullptr;  // kept there, not closed
    ~Closer() {
        if (held)
            held->keep(fd);
        else
            ::close(fd);
    }
};

void add_entry(Listing& l, std::string_view name, uint16_t attrib, PackedTime t, int64_t size, uint64_t id) {
    ListedEntry e;
    e.name_at = l.names.size();
    e.name_size = static_cast<uint16_t>(name.size());
    e.attrib = attrib;
    e.date = t.date;
    e.time = t.time;
    e.time_range = t.range;
    e.size = size;
    e.id = id;
    l.names.append(name);
    l.entries.push_back(e);
}
}  // namespace

namespace {
EntryType type_of(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return EntryType::File;
    case S_IFDIR: return EntryType::Dir;
    case S_IFLNK: return EntryType::Link;
    case S_IFIFO: return EntryType::Fifo;
    case S_IFSOCK: return EntryType::Socket;
    case S_IFBLK: return EntryType::Block;
    case S_IFCHR: return EntryType::Char;
    default: return EntryType::Unknown;
    }
}

EntryProps props_of(const struct stat& st) {
    EntryProps p;
    p.known = true;
    p.type = type_of(st.st_mode);
    p.perm = static_cast<uint16_t>(st.st_mode & 07777);
    p.uid = st.st_uid;
    p.gid = st.st_gid;
    p.sec = st.st_mtim.tv_sec;
    p.nsec = static_cast<int32_t>(st.st_mtim.tv_nsec);
    return p;
}

// A link's target, never followed: each component in the core's spelling,
// joined by '/' as the host joins them. Empty when it cannot be read.
std::string link_target(int dirfd, const char* name, const struct stat& st, const NameRule& rule) {
    std::string target(static_cast<size_t>(st.st_size > 0 && st.st_size < 65536 ? st.st_size : 4095) + 1, '\0');
    for (;;) {
        const ssize_t n = readlinkat(dirfd, name, target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (!rule.to_core) return target;
    std::string core, piece;
    for (size_t from = 0;;) {
        const size_t to = std::min(target.find('/', from), target.size());
        rule.to_core(std::string_view(target).substr(from, to - from), piece);
        core += piece;
        if (to == target.size()) return core;
        core += '/';
        from = to + 1;
    }
}
}  // namespace

void Listing::fill(const ListedEntry& e, FindEntry& out) const {
    const std::string_view name(names.data() + e.name_at, e.name_size);
    out.shade = e.shade;
    if (to_core && !spelt_for_core) {
        to_core(name, out.name);
        out.shade = -1;  // made of the host's spelling, if at all
    } else {
        out.name.assign(name);
    }
    if (out.shade > 0) out.shaded.assign(names.data() + e.shade_at, e.shade_size);
    out.attrib = e.attrib;
    out.date = e.date;
    out.time = e.time;
    out.time_range = e.time_range;
    out.size = e.size;
    out.id = e.id;
    out.carriable = e.carriable;
    if (props.empty()) return;
    const size_t at = static_cast<size_t>(&e - entries.data());
    out.props = props[at];
    out.link.clear();
    if (out.props.type != EntryType::Link) return;
    auto link = std::lower_bound(links.begin(), links.end(), at,
                                 [](const std::pair<size_t, std::string>& l, size_t i) { return l.first < i; });
    if (link != links.end() && link->first == at) out.link = link->second;
}

Listing DirReader::read(const std::string& host, const NameRule& rule, const PseudoFs& pseudo, bool with_dots,
                        bool listed_as_dir) {
    return read_open(open_path(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (listed_as_dir ? O_NOFOLLOW : 0)), host, rule,
                     pseudo, with_dots);
}

void Listing::clear_keeping_room() {
    opened = whole = pseudo = with_dots = false;
    identity = {};
    entries.clear();
    names.clear();
    hidden = 0;
    index.clear();
    subdirs.clear();
    to_core = nullptr;
    props.clear();
    links.clear();
    spelt_for_core = false;
    home.reset();
}

Listing DirReader::read_open(int fd, const std::string& host, const NameRule& rule, const PseudoFs& pseudo,
                             bool with_dots, HeldDir* held) {
    Listing l;
    read_open_into(l, fd, host, rule, pseudo, with_dots, held);
    return l;
}

void DirReader::read_open_into(Listing& l, int fd, const std::string& host, const NameRule& rule,
                               const PseudoFs& pseudo, bool with_dots, HeldDir* held) {
    l.clear_keeping_room();
    l.with_dots = with_dots;
    l.to_core = rule.to_core;
    if (fd < 0) return;
    // Closed also when memory runs out in the middle of the listing.
    Closer closer{fd};
    struct stat self;
    if (fstat(fd, &self) != 0) return;
    l.opened = true;
    l.identity = {self.st_dev, self.st_ino};
    if (with_dots) {
        const PackedTime t = times_.pack(self.st_mtime);
        add_entry(l, ".", ATTR_DIRECTORY, t, 0, 0);
        add_entry(l, "..", ATTR_DIRECTORY, t, 0, 0);
        if (rule.props) l.props.assign(2, props_of(self));
    }
    const size_t first = l.entries.size();
    if (pseudo.holds(fd, self.st_dev)) {
        l.pseudo = l.whole = true;
        return;
    }
    dirs_.clear();
    digests_.clear();
    digest_at_.clear();
    l.whole = read_entries(l, fd, rule);
    // Once the listing is whole, so a file's place in it stays where it is.
    if (l.whole && !digests_.empty()) {
        for (size_t i = 0; i < digests_.size(); ++i) digests_[i].props = &l.props[digest_at_[i]];
        digest_entries(fd, digests_, rule.digest);
    }
    if (rule.twins_hidden) drop_twins(l, first);
    add_subdirs(l, host);
    if (rule.to_core) spell_for_core(l);
    // The core's own look at each name, done here: on a worker, not on
    // the walk's thread. A form that shows names in upper case changes no
    // byte the check looks at.
    if (check_)
        for (ListedEntry& e : l.entries) e.carriable = check_(l.name(e)) ? 1 : 0;
    if (shade_) shade_names(l);
    if (l.whole && !l.subdirs.empty()) closer.held = held;
}

void DirReader::spell_for_core(Listing& l) {
    spelt_.clear();
    spelt_.reserve(l.names.size() + l.names.size() / 8);
    for (ListedEntry& e : l.entries) {
        one_.clear();
        l.to_core(l.name(e), one_);
        e.name_at = spelt_.size();
        e.name_size = static_cast<uint16_t>(one_.size());
        spelt_ += one_;
    }
    // The host's names keep their room for the next listing, a wide
    // directory's excepted.
    l.names.swap(spelt_);
    l.spelt_for_core = true;
    if (spelt_.capacity() > (size_t{1} << 20)) std::string().swap(spelt_);
}

void DirReader::shade_names(Listing& l) {
    for (ListedEntry& e : l.entries) {
        if (!shade_(l.name(e), one_)) {
            e.shade = 0;
            continue;
        }
        // Past what a record can point at, the core makes the form itself.
        if (one_.size() > UINT16_MAX || l.names.size() > UINT32_MAX - one_.size()) continue;
        e.shade = 1;
        e.shade_at = static_cast<uint32_t>(l.names.size());
        e.shade_size = static_cast<uint16_t>(one_.size());
        l.names += one_;
    }
}

bool DirReader::read_entries(Listing& l, int fd, const NameRule& rule) {
    // Taken at the first read, not when a thread starts: a run short of
    // memory finds it failing where the run can still end in order.
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    char* const buf = buffer_.get();
    const size_t first = l.entries.size();
    // Past this many entries, where other threads help, the names are only
    // gathered, and what each is is asked at the end by all of them.
    const size_t deferred_from = helpers_ ? first + kWideFrom : SIZE_MAX;
    // Offered to the helpers at the first of them, so they look at the
    // entries read while the reader reads on; withdrawn before the reader
    // leaves, however it does.
    std::optional<EntryStats> wide;
    struct Offered {
        StatHelpers* helpers;
        EntryStats* stats = nullptr;
        ~Offered() {
            if (!stats) return;
            stats->close();
            helpers->withdraw(stats);
        }
    } offered{helpers_};
    auto add_name = [&](std::string_view name) {
        if (!wide) {
            wide.emplace(fd);
            helpers_->offer(&*wide);
            offered.stats = &*wide;
        }
        ListedEntry e;
        e.name_at = l.names.size();
        e.name_size = static_cast<uint16_t>(name.size());
        l.names.append(name.data(), name.size() + 1);  // with its NUL, as the first ones'
        l.entries.push_back(e);
        wide->add(name);
    };
    bool whole = false;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buf, kBufferSize);
        if (got == 0) {
            whole = true;
            break;
        }
        // A directory removed while it is read ends as an empty one does,
        // as it does for readdir.
        if (got < 0) {
            whole = errno == ENOENT;
            break;
        }
        // Room for the block's records and names at once: a record's name
        // is shorter than the record, by its 19 bytes ahead and the NUL.
        size_t records = 0, name_room = 0;
        for (long at = 0; at < got; ++records) {
            uint16_t record_size;
            std::memcpy(&record_size, buf + at + kRecordSizeAt, sizeof record_size);
            name_room += record_size - kNameAt;
            at += record_size;
        }
        // Grown by half at least, so a large directory is not copied anew
        // for every block.
        auto room_for = [](auto& v, size_t more) {
            if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
        };
        room_for(l.entries, records);
        room_for(l.names, name_room);
        if (rule.props) room_for(l.props, records);
        for (long at = 0; at < got;) {
            const char* record = buf + at;
            uint16_t record_size;
            std::memcpy(&record_size, record + kRecordSizeAt, sizeof record_size);
            at += record_size;
            const char* const cname = record + kNameAt;
            const std::string_view name(cname);
            if (name == "." || name == "..") continue;
            if (!holds_component(rule, name)) {
                ++l.hidden;
                continue;
            }
            if (l.entries.size() >= deferred_from) {
                add_name(name);
                continue;
            }
            struct stat st;
            if (fstatat(fd, cname, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // vanished since it was listed
                // A directory that can be read but not searched shows names
                // but not what they are: it cannot be listed.
                return false;
            }
            if (S_ISDIR(st.st_mode)) dirs_.emplace_back(l.entries.size(), DirIdentity{st.st_dev, st.st_ino});
            const int64_t size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? st.st_size : 0;
            if (rule.props) {
                l.props.push_back(props_of(st));
                if (S_ISLNK(st.st_mode)) l.links.emplace_back(l.entries.size(), link_target(fd, cname, st, rule));
                if (rule.digest != DigestKind::None && S_ISREG(st.st_mode)) {
                    digests_.push_back(DigestJob{cname, st, nullptr});
                    digest_at_.push_back(l.props.size() - 1);
                }
            }
            add_entry(l, name, static_cast<uint16_t>(attributes_of(st.st_mode, name)), times_.pack(st.st_mtime), size,
                      static_cast<uint64_t>(st.st_ino));
        }
    }
    if (!wide) return whole;
    wide->close();
    wide->run();
    offered.stats = nullptr;
    helpers_->withdraw(&*wide);
    return finish_deferred(l, fd, deferred_from, rule, *wide) && whole;
}

void DirReader::add_props(Listing& l, int fd, size_t at, std::string_view name, const EntryStat& st,
                          const NameRule& rule) {
    struct stat s {};
    s.st_mode = st.mode;
    s.st_size = st.size;
    s.st_ino = st.ino;
    s.st_dev = st.dev;
    s.st_uid = st.uid;
    s.st_gid = st.gid;
    s.st_mtim.tv_sec = st.mtime;
    s.st_mtim.tv_nsec = st.mtime_nsec;
    const std::string cname(name);
    l.props[at] = props_of(s);
    if (S_ISLNK(st.mode)) l.links.emplace_back(at, link_target(fd, cname.c_str(), s, rule));
    if (rule.digest != DigestKind::None && S_ISREG(st.mode)) {
        digests_.push_back(DigestJob{cname, s, nullptr});
        digest_at_.push_back(at);
    }
}

bool DirReader::finish_deferred(Listing& l, int fd, size_t from, const NameRule& rule, const EntryStats& stats) {
    // travo's own form: each entry's properties at its place once kept.
    if (rule.props) l.props.resize(l.entries.size());
    // In the order read, as the entries before them were made.
    bool whole = true;
    size_t kept = from;
    for (size_t i = from; i < l.entries.size(); ++i) {
        const EntryStat& st = stats.at(i - from);
        if (st.error == ENOENT) continue;  // vanished since it was listed
        if (st.error != 0) {
            whole = false;  // as at an entry read first: none after it
            break;
        }
        ListedEntry e = l.entries[i];
        const std::string_view name = l.name(e);
        if (S_ISDIR(st.mode)) dirs_.emplace_back(kept, DirIdentity{st.dev, st.ino});
        e.attrib = static_cast<uint16_t>(attributes_of(st.mode, name));
        const PackedTime t = times_.pack(st.mtime);
        e.date = t.date;
        e.time = t.time;
        e.time_range = t.range;
        e.size = (S_ISREG(st.mode) || S_ISLNK(st.mode)) ? st.size : 0;
        e.id = static_cast<uint64_t>(st.ino);
        if (rule.props) add_props(l, fd, kept, name, st, rule);
        l.entries[kept++] = e;
    }
    l.entries.resize(kept);
    if (rule.props) l.props.resize(kept);
    return whole;
}

void DirReader::drop_twins(Listing& l, size_t first) {
    // Only a form that folds case needs the index: it tells the twins, and
    // it finds a name as the walk spells it.
    folds_.clear();
    for (size_t i = first; i < l.entries.size(); ++i) {
        const std::string_view name = l.name(l.entries[i]);
        auto [pos, fresh] = l.index.emplace(upper_ascii(name), name);
        if (!fresh) pos->second.clear();
        folds_.push_back(&pos->second);
    }
    // Names equal but for case are offered neither by a form that folds
    // case: it could never tell them apart.
    auto twin = [&](size_t i) { return folds_[i - first]->empty(); };
    size_t kept = first;
    auto dir = dirs_.begin();
    auto dir_kept = dirs_.begin();
    for (size_t i = first; i < l.entries.size(); ++i) {
        const bool is_dir = dir != dirs_.end() && dir->first == i;
        if (twin(i)) {
            ++l.hidden;
        } else {
            if (is_dir) *dir_kept++ = {kept, dir->second};
            if (!l.props.empty()) l.props[kept] = l.props[i];
            for (auto& link : l.links)
                if (link.first == i) link.first = kept;
            l.entries[kept++] = l.entries[i];
        }
        if (is_dir) ++dir;
    }
    l.entries.resize(kept);
    if (!l.props.empty()) l.props.resize(kept);
    std::erase_if(l.links,
                  [&](const auto& link) { return link.first >= kept || l.props[link.first].type != EntryType::Link; });
    dirs_.erase(dir_kept, dirs_.end());
}

void DirReader::add_subdirs(Listing& l, const std::string& host) {
    l.subdirs.reserve(dirs_.size());
    for (const auto& [at, identity] : dirs_) {
        const std::string_view name = l.name(l.entries[at]);
        std::string path;
        path.reserve(host.size() + 1 + name.size());
        path = host;
        if (host != "/") path += '/';
        path += name;
        l.subdirs.emplace_back(std::move(path), identity);
    }
}

int open_below(int root, const std::string& relative, bool at_once) {
    if (relative.empty() || relative.front() == '/') return -1;
    // One call where the kernel resolves a path without links and without
    // leaving root; a kernel or a filter without it is asked no more.
    static std::atomic<bool> no_openat2{false};
    if (at_once && !no_openat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return -1;
        no_openat2.store(true, std::memory_order_relaxed);
    }
    // Else a component at a time, none of them followed if a link.
    int at = root;
    for (size_t from = 0; from <= relative.size();) {
        size_t to = relative.find('/', from);
        if (to == std::string::npos) to = relative.size();
        const std::string name = relative.substr(from, to - from);
        const bool last = to == relative.size();
        int fd = -1;
        if (!name.empty() && name != "." && name != "..")
            fd = ::openat(at, name.c_str(), (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (at != root) ::close(at);
        if (fd < 0 || last) return fd;
        at = fd;
        from = to + 1;
    }
    return -1;
}

std::string host_child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void add_to_fold_index(FoldIndex& index, const std::string& name) {
    auto [pos, fresh] = index.emplace(upper_ascii(name), name);
    if (!fresh) pos->second.clear();
}

}  // namespace travo::host
