// Removal as DOS and OS/2 allow it, and removal confined below a searched
// tree's root: every directory on the way opened below the last without
// following a link, still the one listed, on the root's mount, and the
// entry still the one the listing saw.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/host/dos_time.h"
#include "platform/host/listed_dirs.h"
#include "platform/host/resolver.h"
#include "platform/platform.h"

namespace travo::host {

// The keep rule's margin over the master file's time: a two-second step
// (FAT) or a whole second (ext2) cut off, and a moment to spare.
inline constexpr int kKeepMarginSeconds = 2;

// Why the host refused a removal below a root; where the system refused,
// its error too.
enum class Refusal {
    None,
    NameNotHeld,  // a component the form cannot hold, empty, "." or ".."
    RootGone,     // the search path leads nowhere
    RootUnopened,
    RootNotListed,    // the search path is no longer the directory listed
    WayGone,          // a directory on the way is gone
    WayNotDirectory,  // a directory on the way is a link or no directory now
    WayUnopened,
    WayNotListed,  // a directory on the way is no longer the one listed
    OtherMount,    // a directory on the way is a mount inside the tree
    Gone,          // the entry is gone
    Unreadable,    // its status cannot be read
    KindChanged,   // a directory where a file was listed, or the reverse
    ReadOnly,
    NotAsListed,  // a directory, no longer the one listed
    Unopened,     // a file that cannot be opened to be checked
    Replaced,     // replaced while it was checked
    ChangedSinceListed,
    HoldsUnlisted,  // a directory holding more than its listing showed
    NotPermitted,   // this user may not unlink it there
    SystemRefused,  // the unlink itself failed
};

struct Refused {
    Refusal why = Refusal::None;
    int error = 0;  // errno, where the system refused
};

// The reason for a person: "it is read-only".
std::string refusal_text(const Refused& refused);

// The time the keep rule takes for an entry as made: its birth time where
// the file system records one; elsewhere the earlier of its change and
// modification times, as a rename sets the change time but keeps the
// modification time, so a recorded file renamed since still counts as there
// before.
timespec made_time(std::optional<timespec> birth, const struct stat& st);

// Unlinks name in the open directory dirfd, a directory only when asked
// for one; the read-only attribute protects a file. 0 = done, -1 = not.
int unlink_checked(int dirfd, const std::string& name, bool directory);

class Remover {
public:
    Remover(Resolver& resolver, const ListedDirs& listed) : resolver_(resolver), listed_(listed) {}

    // The file r found, reached without following a link on the way.
    int delete_file(const Resolved& r);
    int remove_dir(const std::string& path);
    // Confined to the directory `root` names: `relative` holds components
    // separated by backslashes, each one a name the form holds, and every
    // directory on the way is opened below the last without following a
    // link. Nothing outside root's host directory can be reached. A file
    // goes only while its device, inode, size and time are still those
    // `seen` gives (the listing's), checked right before the unlink; a file
    // another run holds locked is kept.
    // A refusal (Failed or Changed) tells why in `why` when asked.
    Removal delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile* seen = nullptr,
                                Refused* why = nullptr);
    Removal remove_dir_beneath(const std::string& root, const std::string& relative, Refused* why = nullptr);
    // What either removal would come to now, every check made and nothing
    // removed: Removed when it would go.
    Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                            const ListedFile* seen = nullptr, Refused* why = nullptr);
    // The removals below a root keep every entry whose inode was made (by
    // its birth time, else the earlier of its change and modification
    // times) before the file `path` leads to was last written, or before
    // `made` where that is later, with kKeepMarginSeconds to spare.
    bool keep_entries_older_than(const std::string& path, std::optional<timespec> made = std::nullopt);

private:
    int open_parent_nofollow(const Resolved& r);
    int open_beneath(const std::string& root, const std::string& relative, std::string& last, std::string& dir_host,
                     Refused& why);
    // A file or an empty directory below a root, each step checked; only
    // checked when not `act`.
    Removal remove_beneath(const std::string& root, const std::string& relative, bool directory, const ListedFile* seen,
                           Refused& why, bool act = true);
    // The checks of a removal below a root, the keep rule last: Removed
    // when the entry may go; st is what was seen of it.
    Removal check_listed(int dirfd, const std::string& dir_host, const std::string& name, bool directory,
                         const ListedFile* seen, Refused& why, struct stat& st);
    // The checks, then the unlink.
    Removal unlink_listed(int dirfd, const std::string& dir_host, const std::string& name, bool directory,
                          const ListedFile* seen, Refused& why);

    Resolver& resolver_;
    const ListedDirs& listed_;
    DosTimeCache times_;
    // Set by keep_entries_older_than: entries changed before it are kept.
    std::optional<timespec> keep_before_;
    bool keep_all_ = false;
};

}  // namespace travo::host
