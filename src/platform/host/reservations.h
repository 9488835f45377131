// The run's working files: names reserved by making them new and empty,
// held open and locked while they are the run's, deleted only as the files
// reserved, and a master file rewritten by putting a reserved one in its
// place in one step.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/resolver.h"

namespace travo::host {

// A reserved file is held open while it is ours, so its inode cannot be
// freed and given to another file under the same name.
struct Reservation {
    int fd;
    dev_t dev;
    ino_t ino;
    std::string dos;
    bool live;  // false once deleted: the name is no longer ours
};

class Reservations {
public:
    explicit Reservations(Resolver& resolver) : resolver_(resolver) {}
    ~Reservations();
    Reservations(const Reservations&) = delete;
    Reservations& operator=(const Reservations&) = delete;

    // 0 = created new and empty, and reserved by this process; 1 = the name
    // is taken; -1 = it cannot be made.
    int create_exclusive(const std::string& path);
    // The reservation of the file at a host path; nullptr when none.
    const Reservation* find(const std::string& host) const;
    // Deletes the reserved file r found, in the directory its path leads to,
    // only while it is the file reserved, and gives the name up either way:
    // another run may take it since. nullopt when r is no reserved file.
    std::optional<int> delete_reserved(const Resolved& r);
    // Whether a file could be written at `path` as open would write it: none
    // is there, or a regular file open would not refuse (no link, not
    // read-only, writable by this user).
    bool replaceable(const std::string& path);
    // Renames the reserved file `fresh` over `path` in their one directory,
    // once `path` is still replaceable and `fresh` is on the disk, keeping
    // the old file's permission bits (and owner and group where this user
    // may give them). 0 = done, and `fresh` is no longer reserved; -1 =
    // nothing changed.
    int replace(const std::string& fresh, const std::string& path);
    // Deletes the reserved files still present as they were reserved, and
    // gives their DOS paths; a name someone else has taken since is kept.
    std::vector<std::string> remove_leftover_reservations();

private:
    bool still_reserved(const Reservation& id, int dirfd, const std::string& name) const;

    Resolver& resolver_;
    std::unordered_map<std::string, Reservation> reserved_;  // by host path
};

}  // namespace travo::host
