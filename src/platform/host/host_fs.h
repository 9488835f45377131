// The host file system seen through the drive table: DOS paths resolved to
// host paths case-insensitively and kept inside their drive, directory
// listings, link-safe deletion, and files opened as byte channels.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/dir_reader.h"
#include "platform/host/read_ahead.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_time.h"
#include "platform/host/drive_table.h"
#include "platform/platform.h"
#include "base/text_stream.h"

namespace travo::host {

// A listed entry in the find record both forms use.
using HostEntry = FindEntry;

enum class Lookup { Found, NotFound, NotReady };

struct Resolved {
    Lookup status = Lookup::NotFound;
    int drive = -1;
    std::vector<std::string> parts;  // host spelling below the drive's root
    std::string host;                // the host path
};

class HostFs {
public:
    HostFs(DriveTable table, const std::string& cwd, NameRule rule = os2_name_rule());
    ~HostFs();
    HostFs(HostFs&&) noexcept;
    HostFs& operator=(HostFs&&) noexcept;
    HostFs(const HostFs&) = delete;
    HostFs& operator=(const HostFs&) = delete;

    // The names the form offers. The start directory keeps the components of
    // the working directory up to the first one the rule does not hold.
    void set_name_rule(NameRule rule);
    const NameRule& name_rule() const { return rule_; }
    // Working-directory components the rule could not name: the start
    // directory stands above the working directory by this many.
    size_t start_dir_cut() const { return cwd_cut_; }
    // False when no drive holds the working directory: there is no start
    // directory, only the first drive to stand on.
    bool holds_working_dir() const { return start_drive_ >= 0; }
    // The working directory the file system was started in, host spelling.
    const std::string& working_dir() const { return cwd_text_; }
    // "L:\DIR\NAME" for a canonical host path below a drive's directory.
    std::optional<std::string> dos_path_of(const std::string& host_path) const;
    // Names the listings left out because the form cannot hold them.
    long hidden_names() const { return hidden_; }
    // Whether the name at a DOS path is hidden because its directory holds
    // another spelling of it, equal but for case.
    bool hidden_by_case_twin(const std::string& path);
    // Worker threads that read directories ahead of the walk; the listings
    // the walk gets stay exactly those it would read itself.
    // path_limit: the longest DOS path the walk names, 0 for no limit.
    void start_read_ahead(int workers, size_t path_limit = 0);
    void stop_read_ahead();

    const DriveTable& drives() const { return table_; }
    int current_drive() const { return current_; }
    bool select_drive(int drive);
    // "L:\" and the current directory of the current drive, host spelling.
    std::string current_dir() const;
    bool change_dir(const std::string& path);

    // Found: every part exists. NotFound: the last part does not (its
    // spelling is kept, so a file can be created as named) or a directory on
    // the way is missing.
    Resolved resolve(const std::string& path);

    // Entries in the host's listing order, only names the form holds; "."
    // and ".." first in every directory but a drive's root. A kernel pseudo
    // file system lists as an empty directory. False when the directory
    // cannot be read.
    bool list(const std::string& dir, std::vector<HostEntry>& out);

    // Whether the entry at a is the file b leads to (a link at b followed).
    bool same_file(const std::string& a, const std::string& b);
    // Whether the regular file at a holds the bytes of the one b leads to.
    bool same_bytes(const std::string& a, const std::string& b);
    // The inode of the file a path leads to; 0 when there is none.
    uint64_t file_id(const std::string& path);
    // Read-only files are not deleted, as DOS and OS/2 refuse them.
    int delete_file(const std::string& path);
    int remove_dir(const std::string& path);
    // The same, confined to the directory `root` names: `relative` holds
    // components separated by backslashes, each one a name the form holds,
    // and every directory on the way is opened below the last without
    // following a link. Nothing outside root's host directory can be reached.
    // A file goes only while its device, inode, size and time are still
    // those `seen` gives (the listing's), checked right before the unlink;
    // a file another run holds locked is kept.
    Removal delete_file_beneath(const std::string& root, const std::string& relative,
                                const ListedFile* seen = nullptr);
    Removal remove_dir_beneath(const std::string& root, const std::string& relative);
    // The removals below a root keep what has not changed (by its inode
    // change time) since before the file `path` leads to was last written.
    bool keep_entries_older_than(const std::string& path);
    // 0 = created new and empty, and reserved by this process; 1 = the name
    // is taken; -1 = it cannot be made.
    int create_exclusive(const std::string& path);
    // Writing truncates, but never follows a link in the last component, and
    // a name this process reserved is written only while it is still the
    // file that was reserved. Only regular files open.
    std::unique_ptr<ByteChannel> open(const std::string& path, OpenMode mode);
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
    bool copy(const std::string& from, const std::string& to);
    std::optional<std::string> label(int drive) const;
    // Deletes the reserved files still present as they were reserved, and
    // gives their DOS paths; a name someone else has taken since is kept.
    std::vector<std::string> remove_leftover_reservations();

private:
    struct HostDir {
        std::string host;                // the host path
        std::vector<std::string> parts;  // its host spelling below the drive's root
    };
    // A reserved file is held open while it is ours, so its inode cannot be
    // freed and given to another file under the same name.
    struct Identity {
        int fd;
        dev_t dev;
        ino_t ino;
        std::string dos;
        bool live;  // false once deleted: the name is no longer ours
    };
    bool still_reserved(const Identity& id, int dirfd, const std::string& name) const;
    // The drive of a DOS path (-1 when not in the table) and its components
    // below the drive's root, current directory applied.
    int absolute_parts(const std::string& path, std::vector<std::string>& parts) const;
    const HostDir* host_dir(int drive, const std::vector<std::string>& parts, size_t n);
    // The host spelling of name in the open directory dirfd (host path
    // `dir`): exactly as spelt first, unless the rule hides case twins, then
    // the one spelling equal but for case.
    // exact_only: only the spelling given (names a form lists as the host
    // spells them).
    std::optional<std::string> find_name(int dirfd, const std::string& dir, const std::string& name,
                                         bool exact_only = false);
    std::optional<std::string> find_name(const std::string& dir, const std::string& name);
    // The case-folded names of the open directory dirfd (host path dir),
    // kept from its last listing or scanned now.
    const FoldIndex& fold_index_of(int dirfd, const std::string& dir);
    // The host spelling of name in dir when dir's listing showed it as a
    // subdirectory not listed since.
    std::optional<std::string> listed_below(const std::string& dir, const std::string& name) const;
    int open_parent_nofollow(const Resolved& r);
    int open_beneath(const std::string& root, const std::string& relative, std::string& last, std::string& dir_host);
    int unlink_checked(int dirfd, const std::string& name, bool directory);
    // The checks of a removal below a root, then the unlink.
    Removal unlink_listed(int dirfd, const std::string& dir_host, const std::string& name, bool directory,
                          const ListedFile* seen);
    // Deletes a reserved file, leaving its directory's times as they were.
    int unlink_reserved(int dirfd, const std::string& name);
    // A name gone from a directory: only its own traces leave the caches.
    void forget(const std::string& dir_host, const std::string& name, bool was_directory);
    // Whether the open directory is the one the listing of host path `dir` saw.
    bool as_listed(int fd, const std::string& dir) const;
    // Tells the read-ahead the subdirectories of the directory just listed,
    // at its key when the read-ahead knew it.
    void expect_below(const std::string& path, std::optional<WalkKey> key, std::vector<std::string> subdirs,
                      size_t longest);

    DriveTable table_;
    NameRule rule_;
    int current_ = 2;
    int start_drive_ = -1;
    std::string cwd_text_;
    std::vector<std::string> cwd_host_;  // working directory below the start drive's root
    size_t cwd_cut_ = 0;
    std::array<std::vector<std::string>, 26> cwd_;
    HostDir root_dir_;
    std::unordered_map<std::string, HostDir> dir_cache_;
    // Case-folded names of recently scanned directories; name "" = ambiguous.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> fold_index_;
    std::unordered_map<std::string, Identity> reserved_;  // by host path
    // The identity of each directory listed, by its host path: a removal
    // goes only through directories that are still the ones listed.
    std::unordered_map<std::string, DirIdentity> listed_;
    // The identity each subdirectory had in its parent's listing, until it
    // is listed itself.
    std::unordered_map<std::string, DirIdentity> seen_below_;
    std::optional<PseudoFs> pseudo_;
    std::unique_ptr<ReadAhead> ahead_;
    size_t walk_path_limit_ = 0;
    bool descending_ = false;             // the walk went down into a directory it listed
    std::vector<std::string> last_subdirs_;  // until then, those of the last listing
    long hidden_ = 0;
    DosTimeCache times_;
    // Set by keep_entries_older_than: entries changed before it are kept.
    std::optional<timespec> keep_before_;
    bool keep_all_ = false;
};

// Writes every byte, through interruptions; false when a write fails.
bool write_fully(int fd, const char* data, size_t size);

// The host's own facts the drive table needs.
DirProbe posix_dir_probe();
// The process's working directory, canonical.
std::string host_cwd();

}  // namespace travo::host
