#include "platform/host/listed_dirs.h"

#include <sys/stat.h>

namespace travo::host {

bool ListedDirs::admit(const std::string& path, DirIdentity identity) {
    // A subdirectory is listed only as the directory its parent's listing
    // saw: one swapped for a link since is not followed out of the tree.
    if (auto seen = seen_below_.find(path); seen != seen_below_.end()) {
        if (seen->second != identity) return false;
        seen_below_.erase(seen);
    }
    listed_[path] = identity;
    return true;
}

void ListedDirs::saw_below(std::string path, DirIdentity identity) {
    seen_below_.insert_or_assign(std::move(path), identity);
}

bool ListedDirs::as_listed(int fd, const std::string& dir) const {
    auto it = listed_.find(dir);
    struct stat st;
    return it != listed_.end() && fstat(fd, &st) == 0 && DirIdentity{st.st_dev, st.st_ino} == it->second;
}

bool ListedDirs::unchanged(const std::string& path, DirIdentity now) const {
    auto listed = listed_.find(path);
    if (listed != listed_.end() && listed->second != now) return false;
    auto below = seen_below_.find(path);
    return below == seen_below_.end() || below->second == now;
}

}  // namespace travo::host
