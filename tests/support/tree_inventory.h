// A full record of a host directory tree (every entry, links not followed:
// type, permission bits, contents or link target), to prove that a run
// changed nothing but what it was meant to change.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace travo::test {

struct InventoryEntry {
    char type = '?';   // 'f' file, 'd' directory, 'l' link, 'o' other
    mode_t perm = 0;   // permission bits
    std::string data;  // a file's contents or a link's target
    bool operator==(const InventoryEntry&) const = default;
    bool is_dir() const { return type == 'd'; }
};

// Paths relative to the root, components joined by '/'.
using Inventory = std::map<std::string, InventoryEntry>;

namespace detail {
inline std::string read_at(int dir, const char* name) {
    std::string s;
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "<unreadable>";
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

inline void inventory_at(int dir, const std::string& prefix, Inventory& out) {
    DIR* d = fdopendir(dup(dir));
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        InventoryEntry e;
        e.perm = st.st_mode & 07777;
        if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
            out[path] = e;
            // A directory its owner cannot read is still read here (the
            // inventory is taken as root, or it is opened after a chmod).
            int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                out[path].data = "<unreadable>";
                continue;
            }
            inventory_at(sub, path, out);
            close(sub);
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            e.type = 'f';
            e.data = read_at(dir, name.c_str());
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            std::string target(4096, '\0');
            ssize_t n = readlinkat(dir, name.c_str(), target.data(), target.size());
            target.resize(n > 0 ? static_cast<size_t>(n) : 0);
            e.data = target;
        } else {
            e.type = 'o';
        }
        out[path] = e;
    }
}
}  // namespace detail

// Of an open directory, whose path may be longer than one call takes.
inline Inventory take_inventory(int dirfd) {
    Inventory inv;
    // Opened anew: a listing through dirfd itself would start where its last one ended.
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return inv;
    detail::inventory_at(fd, "", inv);
    close(fd);
    return inv;
}

inline Inventory take_inventory(const std::string& root) {
    Inventory inv;
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return inv;
    detail::inventory_at(fd, "", inv);
    close(fd);
    return inv;
}

// A path as printable text: bytes outside plain ASCII as \xHH.
inline std::string printable(const std::string& s) {
    static const char* hex = "0123456789abcdef";
    std::string r;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            r += static_cast<char>(c);
        } else {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

struct InventoryDiff {
    std::vector<std::string> removed, added, changed;
    bool empty() const { return removed.empty() && added.empty() && changed.empty(); }
    std::string text() const {
        std::string s;
        for (auto& p : removed) s += "  removed " + printable(p) + "\n";
        for (auto& p : added) s += "  added   " + printable(p) + "\n";
        for (auto& p : changed) s += "  changed " + printable(p) + "\n";
        return s.empty() ? "  (no change)\n" : s;
    }
};

inline InventoryDiff diff_inventories(const Inventory& before, const Inventory& after) {
    InventoryDiff d;
    for (auto& [path, e] : before) {
        auto it = after.find(path);
        if (it == after.end())
            d.removed.push_back(path);
        else if (!(it->second == e))
            d.changed.push_back(path);
    }
    for (auto& [path, e] : after)
        if (!before.count(path)) d.added.push_back(path);
    return d;
}

// The entries of an inventory below one directory, paths made relative to it.
inline Inventory inventory_below(const Inventory& inv, const std::string& dir) {
    Inventory r;
    std::string prefix = dir + "/";
    for (auto& [path, e] : inv)
        if (path.compare(0, prefix.size(), prefix) == 0) r[path.substr(prefix.size())] = e;
    return r;
}

}  // namespace travo::test
