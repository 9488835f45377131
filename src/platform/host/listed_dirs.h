// What the listings saw of directories: the identity of each directory
// listed, and of each subdirectory until it is listed itself. A removal goes
// only through directories that are still the ones listed, and a lookup may
// take a subdirectory a listing showed without looking again.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/host/dir_reader.h"

namespace travo::host {

class ListedDirs {
public:
    // The listing of host path `path` read a directory of this identity:
    // false when its parent's listing saw another one there. The identity
    // seen stays until a listing matches it, so a directory swapped in is
    // refused however often it is asked for.
    bool admit(const std::string& path, DirIdentity identity);
    // A subdirectory the listing of its parent showed.
    void saw_below(std::string path, DirIdentity identity);
    bool seen_below(const std::string& path) const { return seen_below_.count(path) != 0; }
    // Whether the open directory is the one the listing of host path `dir` saw.
    bool as_listed(int fd, const std::string& dir) const;
    // Whether a directory of this identity at host path `path` is the one
    // its listing, or its parent's, saw there (or neither saw one).
    bool unchanged(const std::string& path, DirIdentity now) const;

private:
    std::unordered_map<std::string, DirIdentity> listed_;
    std::unordered_map<std::string, DirIdentity> seen_below_;
};

}  // namespace travo::host
