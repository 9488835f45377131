#include "platform/host/dir_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
        default:
            return false;
    }
}

DIR* open_dir_stream(int fd) {
    if (DIR* d = fdopendir(fd)) return d;
    const bool no_memory = errno == ENOMEM;
    ::close(fd);
    if (no_memory) throw std::bad_alloc();
    return nullptr;
}

RawListing read_dir(const std::string& host, const NameRule& rule, const PseudoFs& pseudo) {
    RawListing r;
    int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return r;
    struct stat self;
    if (fstat(fd, &self) != 0) {
        ::close(fd);
        return r;
    }
    r.opened = true;
    r.dev = self.st_dev;
    r.ino = self.st_ino;
    r.mtime = self.st_mtime;
    if (pseudo.holds(fd, self.st_dev)) {
        ::close(fd);
        r.pseudo = r.whole = true;
        return r;
    }
    // Closed also when memory runs out in the middle of the listing.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(open_dir_stream(fd), closedir);
    if (!dir) return r;
    DIR* d = dir.get();
    r.whole = true;
    for (;;) {
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            r.whole = errno == 0;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!holds_component(rule, name)) {
            ++r.hidden;
            continue;
        }
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // vanished since it was listed
            // A directory that can be read but not searched shows names but
            // not what they are: it cannot be listed.
            r.whole = false;
            break;
        }
        int64_t size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? st.st_size : 0;
        r.entries.push_back(RawEntry{std::move(name), st.st_mode, size, st.st_mtime, st.st_dev, st.st_ino});
    }
    return r;
}

std::string host_child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void add_to_fold_index(FoldIndex& index, const std::string& name) {
    auto [pos, fresh] = index.emplace(upper_ascii(name), name);
    if (!fresh) pos->second.clear();
}

Listing list_dir(const std::string& host, const NameRule& rule, const PseudoFs& pseudo, bool with_dots,
                 DosTimeCache& times) {
    RawListing raw = read_dir(host, rule, pseudo);
    Listing l;
    l.opened = raw.opened;
    l.whole = raw.whole;
    l.pseudo = raw.pseudo;
    l.with_dots = with_dots;
    l.identity = {raw.dev, raw.ino};
    l.hidden = raw.hidden;
    if (!raw.opened) return l;
    l.entries.reserve(raw.entries.size() + 2);
    if (with_dots) {
        PackedTime t = times.pack(raw.mtime);
        for (const char* dot : {".", ".."}) l.entries.push_back(FindEntry{dot, ATTR_DIRECTORY, t.date, t.time, 0});
    }
    // Only a form that folds case needs the index: it tells the twins, and
    // it finds a name as the walk spells it.
    if (rule.twins_hidden)
        for (const RawEntry& e : raw.entries) add_to_fold_index(l.index, e.name);
    for (RawEntry& e : raw.entries) {
        // Names equal but for case are offered neither by a form that folds
        // case: it could never tell them apart.
        if (rule.twins_hidden && l.index.at(upper_ascii(e.name)).empty()) {
            ++l.hidden;
            continue;
        }
        if (S_ISDIR(e.mode)) l.subdirs.emplace_back(host_child(host, e.name), DirIdentity{e.dev, e.ino});
        PackedTime t = times.pack(e.mtime);
        uint16_t attrib = static_cast<uint16_t>(attributes_of(e.mode, e.name));
        l.entries.push_back(FindEntry{std::move(e.name), attrib, t.date, t.time, e.size, static_cast<uint64_t>(e.ino)});
    }
    return l;
}

}  // namespace travo::host
