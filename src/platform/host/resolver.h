// DOS paths resolved to host paths through the drive table, by the form's
// name rule and case-insensitively where it folds case, and kept inside
// their drive; each drive's current directory; and the caches a walk's
// lookups go through.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/dir_reader.h"
#include "platform/host/dos_names.h"
#include "platform/host/drive_table.h"
#include "platform/host/listed_dirs.h"

namespace travo::host {

enum class Lookup { Found, NotFound, NotReady };

struct Resolved {
    Lookup status = Lookup::NotFound;
    int drive = -1;
    std::vector<std::string> parts;  // host spelling below the drive's root
    std::string host;                // the host path
};

// A directory a DOS path names, found.
struct FoundDir {
    std::string host;  // the host path
    int drive = -1;
    bool drive_root = false;
};

class Resolver {
public:
    // Lookups take a subdirectory `listed` saw without looking again.
    Resolver(DriveTable table, const std::string& cwd, NameRule rule, const ListedDirs& listed);

    // The names the form offers. The start directory keeps the components
    // of the working directory up to the first one the rule does not hold.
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
    // Whether the name at a DOS path is hidden because its directory holds
    // another spelling of it, equal but for case.
    bool hidden_by_case_twin(const std::string& path);

    const DriveTable& drives() const { return table_; }
    int current_drive() const { return current_; }
    bool select_drive(int drive);
    // "L:\" and the current directory of the current drive, host spelling.
    std::string current_dir() const;
    bool change_dir(const std::string& path);
    std::optional<std::string> label(int drive) const;

    // Found: every part exists. NotFound: the last part does not (its
    // spelling is kept, so a file can be created as named) or a directory on
    // the way is missing.
    Resolved resolve(const std::string& path);
    // The directory a DOS path names, through the cache a walk fills.
    std::optional<FoundDir> find_dir(const std::string& path);
    // The host spelling of name in the open directory dirfd (host path
    // `dir`): exactly as spelt first, unless the rule hides case twins, then
    // the one spelling equal but for case.
    // exact_only: only the spelling given (names a form lists as the host
    // spells them).
    std::optional<std::string> find_name(int dirfd, const std::string& dir, const std::string& name,
                                         bool exact_only = false);

    // A listing's case-folded names of dir, kept for the lookups after it.
    void keep_fold_index(const std::string& dir, FoldIndex index);
    // A name has come in dir: its kept names are no longer all there are.
    void drop_fold_index(const std::string& dir) { fold_index_.erase(dir); }
    // A name gone from a directory: only its own traces leave the caches.
    void forget(const std::string& dir_host, const std::string& name, bool was_directory);

private:
    struct HostDir {
        std::string host;  // the host path
    };
    // The drive of a DOS path (-1 when not in the table) and its components
    // below the drive's root, current directory applied.
    int absolute_parts(const std::string& path, std::vector<std::string>& parts) const;
    const HostDir* host_dir(int drive, const std::vector<std::string>& parts, size_t n);
    // The subdirectory `part` (host spelling) of parent, cached under key.
    const HostDir* child_dir(std::string key, const HostDir& parent, const std::string& part);
    // A subdirectory of one of the directories found last, from it by the
    // one name `path` adds to its path, its cache key in `key`; null where
    // `path` is no such path.
    const HostDir* below_found(const std::string& path, std::string& key);
    std::optional<std::string> find_name(const std::string& dir, const std::string& name);
    // The case-folded names of the open directory dirfd (host path dir),
    // kept from its last listing or scanned now.
    const FoldIndex& fold_index_of(int dirfd, const std::string& dir);
    // The host spelling of name in dir when dir's listing showed it as a
    // subdirectory not listed since.
    std::optional<std::string> listed_below(const std::string& dir, const std::string& name) const;

    DriveTable table_;
    NameRule rule_;
    const ListedDirs& listed_;
    int current_ = 2;
    int start_drive_ = -1;
    std::string cwd_text_;
    std::vector<std::string> cwd_host_;  // working directory below the start drive's root
    size_t cwd_cut_ = 0;
    std::array<std::vector<std::string>, 26> cwd_;
    HostDir root_dir_;
    std::unordered_map<std::string, HostDir> dir_cache_;
    // The directories find_dir found last, each the one before it and one
    // name more, by the paths it was asked (a drive's, rooted) and the keys
    // they are cached under, prefixes of the last one's: a walk asks for a
    // subdirectory of one of them next, found from it without going over
    // the path's every component again.
    struct Found {
        size_t path_size = 0;
        size_t key_size = 0;
        const HostDir* dir = nullptr;
    };
    std::vector<Found> found_;  // emptied whenever the cache lets one go
    std::string found_path_;
    std::string found_key_;
    int found_drive_ = -1;
    // Case-folded names of recently scanned directories; name "" = ambiguous.
    std::unordered_map<std::string, FoldIndex> fold_index_;
};

}  // namespace travo::host
