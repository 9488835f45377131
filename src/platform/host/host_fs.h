// The host file system seen through the drive table: DOS paths resolved to
// host paths case-insensitively and kept inside their drive, directory
// listings, link-safe deletion, and files opened as byte channels. Each duty
// has a room of its own; this is the one face the forms see.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/dir_reader.h"
#include "platform/host/dos_names.h"
#include "platform/host/drive_table.h"
#include "platform/host/file_access.h"
#include "platform/host/host_probe.h"
#include "platform/host/remover.h"
#include "platform/host/resolver.h"
#include "platform/platform.h"
#include "platform/text_stream.h"

namespace travo::host {

// A listed entry in the find record both forms use.
using HostEntry = FindEntry;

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
    const NameRule& name_rule() const;
    // Working-directory components the rule could not name: the start
    // directory stands above the working directory by this many.
    size_t start_dir_cut() const;
    // False when no drive holds the working directory: there is no start
    // directory, only the first drive to stand on.
    bool holds_working_dir() const;
    // The working directory the file system was started in, host spelling.
    const std::string& working_dir() const;
    // "L:\DIR\NAME" for a canonical host path below a drive's directory.
    std::optional<std::string> dos_path_of(const std::string& host_path) const;
    // Names the listings left out because the form cannot hold them.
    long hidden_names() const;
    // Whether the name at a DOS path is hidden because its directory holds
    // another spelling of it, equal but for case.
    bool hidden_by_case_twin(const std::string& path);
    // Worker threads that read directories ahead of the walk; the listings
    // the walk gets stay exactly those it would read itself.
    // path_limit: the longest DOS path the walk names, 0 for no limit.
    void start_read_ahead(int workers, size_t path_limit = 0);
    void stop_read_ahead();
    // Files::expect_dirs_below and Files::expect_dirs.
    void expect_dirs_below(const std::string& search_path);
    void expect_dirs(const std::vector<std::string>& relative);
    void check_names_with(bool (*check)(std::string_view));
    void shade_names_with(bool (*shade)(std::string_view, std::string&));

    const DriveTable& drives() const;
    int current_drive() const;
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
    bool list(const std::string& dir, Listing& out);
    // The same as find records of their own.
    bool list(const std::string& dir, std::vector<HostEntry>& out);

    // Whether the entry at a is the file b leads to (a link at b followed).
    bool same_file(const std::string& a, const std::string& b);
    // Whether the regular file at a holds the bytes of the one b leads to.
    bool same_bytes(const std::string& a, const std::string& b);
    // The inode of the file a path leads to; 0 when there is none.
    uint64_t file_id(const std::string& path);
    // Files::tree_origin.
    std::optional<TreeOrigin> tree_origin(const std::string& path);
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
    // A refusal (Failed or Changed) tells why in `why` when asked.
    Removal delete_file_beneath(const std::string& root, const std::string& relative, const ListedFile* seen = nullptr,
                                Refused* why = nullptr);
    Removal remove_dir_beneath(const std::string& root, const std::string& relative, Refused* why = nullptr);
    // What either would come to now, nothing removed: Removed when it would go.
    Removal removal_verdict(const std::string& root, const std::string& relative, bool directory,
                            const ListedFile* seen = nullptr, Refused* why = nullptr);
    // The removals below a root keep every entry made (Remover's rule)
    // before the file `path` leads to was last written, or before `made`.
    bool keep_entries_older_than(const std::string& path, std::optional<timespec> made = std::nullopt);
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
    // Each room on the heap, so that those that use another keep it where
    // it is when the file system moves.
    struct Rooms;
    std::unique_ptr<Rooms> rooms_;
};

}  // namespace travo::host
