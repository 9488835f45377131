// Reading one host directory: its own identity and time, and the names in it
// that the form's rule holds, each with what lstat tells. The walk's own
// thread and the read-ahead workers read directories the same way, so both
// give the same listing.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host/dos_names.h"
#include "platform/host/dos_time.h"
#include "platform/platform.h"

namespace travo::host {

struct RawEntry {
    std::string name;
    mode_t mode = 0;
    int64_t size = 0;
    std::time_t mtime = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

struct RawListing {
    bool opened = false;  // the directory could be opened
    bool whole = false;   // and read to its end
    bool pseudo = false;  // a kernel pseudo file system: listed as empty
    dev_t dev = 0;
    ino_t ino = 0;
    std::time_t mtime = 0;
    std::vector<RawEntry> entries;  // in the host's listing order
    long hidden = 0;                // names the rule does not hold
};

// The devices of the kernel's pseudo file systems (proc, sysfs, devtmpfs and
// the like), read once from the mount table.
struct PseudoFs {
    std::vector<dev_t> devs;
    bool mounts_read = false;
    bool holds(int fd, dev_t dev) const;
};
PseudoFs read_pseudo_fs();

RawListing read_dir(const std::string& host, const NameRule& rule, const PseudoFs& pseudo);

// A directory stream over the open directory fd, which it then owns; on
// failure fd is closed and nullptr given, or std::bad_alloc thrown when it
// was memory that failed: a directory is not unreadable for that.
DIR* open_dir_stream(int fd);

// A name in a host directory, as one host path.
std::string host_child(const std::string& dir, const std::string& name);

// A directory's names by their upper-case form; "" where two spellings
// share one, which neither lookup nor a form that folds case may choose.
using FoldIndex = std::unordered_map<std::string, std::string>;
void add_to_fold_index(FoldIndex& index, const std::string& name);

using DirIdentity = std::pair<dev_t, ino_t>;

// A directory as the walk is offered it: find records in the host's order,
// "." and ".." first when asked for, names equal but for case left out
// where the rule hides them, and the subdirectories with the identity each
// had in this listing.
struct Listing {
    bool opened = false;
    bool whole = false;
    bool pseudo = false;
    bool with_dots = false;
    DirIdentity identity{};
    std::vector<FindEntry> entries;
    long hidden = 0;  // names the form cannot hold, twins included
    FoldIndex index;  // only where the rule hides twins
    std::vector<std::pair<std::string, DirIdentity>> subdirs;  // by host path
};

// Reads and prepares one directory. The walk's own thread and the
// read-ahead workers both come here, so both give the same listing.
Listing list_dir(const std::string& host, const NameRule& rule, const PseudoFs& pseudo, bool with_dots,
                 DosTimeCache& times);

}  // namespace travo::host
