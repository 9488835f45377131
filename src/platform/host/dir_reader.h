// Reading one host directory: its own identity and time, and the names in it
// that the form's rule holds, each with what lstat tells. The walk's own
// thread and the read-ahead workers read directories the same way, so both
// give the same listing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"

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

}  // namespace travo::host
