// Reading one host directory: its own identity and time, and the names in it
// that the form's rule holds, each with what lstat tells, packed as the find
// records the walk takes. The walk's own thread and the read-ahead workers
// read directories the same way, so both give the same listing.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host/digest.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_time.h"
#include "platform/host/entry_stats.h"
#include "platform/host/held_dir.h"
#include "platform/platform.h"

namespace travo::host {

class SpareListings;

// The devices of the kernel's pseudo file systems (proc, sysfs, devtmpfs and
// the like), read once from the mount table.
struct PseudoFs {
    std::vector<dev_t> devs;
    bool mounts_read = false;
    bool holds(int fd, dev_t dev) const;
};
PseudoFs read_pseudo_fs();

// A directory stream over the open directory fd, which it then owns; on
// failure fd is closed and nullptr given, or std::bad_alloc thrown when it
// was memory that failed: a directory is not unreadable for that.
DIR* open_dir_stream(int fd);

// The directory at `relative` (components joined by '/') below the open
// directory root, opened for reading without following a link on the way
// or at its end, and without leaving root; -1 when there is none such.
// at_once: in one call where the kernel can (else, and in tests, a
// component at a time).
int open_below(int root, const std::string& relative, bool at_once = true);

// A name in a host directory, as one host path.
std::string host_child(const std::string& dir, const std::string& name);

// A directory's names by their upper-case form; "" where two spellings
// share one, which neither lookup nor a form that folds case may choose.
using FoldIndex = std::unordered_map<std::string, std::string>;
void add_to_fold_index(FoldIndex& index, const std::string& name);

using DirIdentity = std::pair<dev_t, ino_t>;

// One find record of a listing, finished where it was read; its name lies
// in the listing's block of names.
struct ListedEntry {
    size_t name_at = 0;
    uint16_t name_size = 0;
    uint16_t attrib = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    int8_t time_range = 0;  // as PackedTime's
    int64_t size = 0;
    uint64_t id = 0;        // the inode; 0 for "." and ".."
    int8_t carriable = -1;  // the core's check of its name, -1 where not asked
    // The core's shade form of its name: -1 not made, 0 the name itself, 1
    // the form at shade_at in the block of names.
    int8_t shade = -1;
    uint16_t shade_size = 0;
    uint32_t shade_at = 0;
};

// A directory as the walk is offered it: find records in the host's order,
// "." and ".." first when asked for, names equal but for case left out
// where the rule hides them, and the subdirectories with the identity each
// had in this listing. The names of all records are one block, so a listing
// read on a worker is freed on the walk's thread in a few frees, not one a
// name.
struct Listing {
    bool opened = false;  // the directory could be opened
    bool whole = false;   // and read to its end
    bool pseudo = false;  // a kernel pseudo file system: listed as empty
    bool with_dots = false;
    DirIdentity identity{};
    std::vector<ListedEntry> entries;
    std::string names;
    long hidden = 0;                                           // names the form cannot hold, twins included
    FoldIndex index;                                           // only where the rule hides twins
    std::vector<std::pair<std::string, DirIdentity>> subdirs;  // by host path
    // The rule's spelling of names for the core; null for the host's own.
    void (*to_core)(std::string_view host, std::string& core) = nullptr;
    // Where the rule asks for them: each entry's properties, in the order of
    // entries, and the targets of its links (by entry, in that order), each
    // component spelt as the core spells names.
    std::vector<EntryProps> props;
    std::vector<std::pair<size_t, std::string>> links;
    // The names are spelt so already: done where the listing was read, a
    // worker's work, not the walk's.
    bool spelt_for_core = false;
    // The worker that read it, to have it back (give_back); none where the
    // walk's thread read it.
    std::shared_ptr<SpareListings> home;

    std::string_view name(const ListedEntry& e) const { return {names.data() + e.name_at, e.name_size}; }
    // The record into the walk's own, whose name keeps the room it has,
    // spelt as the core spells names.
    void fill(const ListedEntry& e, FindEntry& out) const;
    // As a listing made anew, but keeping the room of its buffers.
    void clear_keeping_room();
};

// Reads directories with a buffer of its own: one reader a thread.
class DirReader {
public:
    // The listing of host directory `host`. listed_as_dir: a listing showed
    // it as a directory, so a link found there now is not followed (the
    // path a user gave may lead through one).
    Listing read(const std::string& host, const NameRule& rule, const PseudoFs& pseudo, bool with_dots,
                 bool listed_as_dir);

    // The same of a directory open at fd, which it then owns; `host` is its
    // host path, which names the subdirectories. held: where fd is kept
    // open for the subdirectories the listing shows, if it shows any.
    Listing read_open(int fd, const std::string& host, const NameRule& rule, const PseudoFs& pseudo, bool with_dots,
                      HeldDir* held = nullptr);
    // The same into l, whose buffers' room serves again.
    void read_open_into(Listing& l, int fd, const std::string& host, const NameRule& rule, const PseudoFs& pseudo,
                        bool with_dots, HeldDir* held = nullptr);

    // Other threads that look at a wide directory's entries with this
    // reader; none by default.
    void share_with(StatHelpers* helpers) { helpers_ = helpers; }
    // The core's check of each name, asked of the name as the core spells
    // it; none by default.
    void check_names_with(bool (*check)(std::string_view)) { check_ = check; }
    // The core's shade form of each name, made of the name as the core
    // spells it; none by default.
    void shade_names_with(bool (*shade)(std::string_view, std::string&)) { shade_ = shade; }
    // Entries a directory holds before the rest are looked at by the helpers too.
    static constexpr size_t kWideFrom = 2048;

private:
    // The entries after "." and ".."; false when the directory could not be
    // read to its end.
    bool read_entries(Listing& l, int fd, const NameRule& rule);
    // The entries from `from` on, gathered by name only: what the helpers
    // found of each, in place, those that vanished since left out.
    bool finish_deferred(Listing& l, int fd, size_t from, const NameRule& rule, const EntryStats& stats);
    // travo's own form: an entry stat'ed by the helpers, its properties at
    // `at`, its link's target and its digest's job.
    void add_props(Listing& l, int fd, size_t at, std::string_view name, const EntryStat& st, const NameRule& rule);
    // Where the rule hides twins: drops them, and the subdirectories found
    // among them.
    void drop_twins(Listing& l, size_t first);
    void add_subdirs(Listing& l, const std::string& host);
    // The names, once the host's are needed no more, as the core spells them.
    void spell_for_core(Listing& l);
    // Each name's shade form, after the names in their block.
    void shade_names(Listing& l);

    std::unique_ptr<char[]> buffer_;
    DosTimeCache times_;
    // Kept from one directory to the next for their room.
    std::vector<std::pair<size_t, DirIdentity>> dirs_;  // entry and identity of each subdirectory
    std::vector<const std::string*> folds_;             // each entry's place in the fold index
    std::vector<DigestJob> digests_;                    // the regular files to digest, where asked
    std::vector<size_t> digest_at_;                     // and the place of each one's properties
    StatHelpers* helpers_ = nullptr;
    bool (*check_)(std::string_view) = nullptr;
    bool (*shade_)(std::string_view, std::string&) = nullptr;
    std::string spelt_, one_;  // the names as the core spells them, one name
};

}  // namespace travo::host
