// The one record of a run, and the nodes it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/arena.h"
#include "base/entry_time.h"
#include "base/feed_settings.h"
#include "base/options.h"
#include "base/time_shift.h"
#include "platform/entry_props.h"
#include "platform/form_traits.h"
#include "platform/text_stream.h"

namespace travo {

class Platform;
class RecordSink;
class ReportLayout;
class MasterReader;

// How a master entry claimed a node: by its exact spelling, or by a spelling
// equal but for case; such a directory is contested when an entry of its
// exact spelling comes later in the same listing. What lies below a
// contested directory was compared with another entry's listing, so option R
// never removes anything there.
enum MatchMark : uint16_t { MATCHED = 0x1, MATCHED_BY_CASE = 0x2, MATCH_CONTESTED = 0x4 };

// What option R does with an extra, decided once for the preview, the cap
// and the removal alike.
enum class Fate : uint8_t {
    Untouched,  // recorded, or a dot entry, or a working file: no line
    Remove,
    KeptContested,
    KeptTooDeep,
    KeptInUse,
    KeptPredates,
    KeptReport,
    KeptMaster,
    KeptStream,  // the file the run's standard output or error writes to
    Unable,      // the system would refuse it, or it holds what stays
};

// One entry of the in-memory tree; names and paths live in the run's arena.
struct FileNode {
    const char* dir_path = nullptr;  // shared by the nodes of one listing
    char* name = nullptr;            // shade form; turned back in place for reports
    int64_t size = 0;
    int32_t date = 0;  // DDMMYY as a number
    int32_t time = 0;  // HHMMSS as a number
    uint16_t attrib = 0;
    uint16_t matched = 0;           // non-zero once a master entry claimed it; see below
    bool unread = false;            // on a listing's head: the directory could not be read
    bool nests = false;             // a directory the walks go down into
    Fate fate = Fate::Untouched;    // set by option R's decision
    DateEra era = DateEra::ByRule;  // what date leaves out of its year
    uint64_t id = 0;                // the host's identity of the entry, as listed
    // Where the form lists them: its own properties, and a link's target
    // (both in the arena); null where not.
    const EntryProps* props = nullptr;
    const char* link = nullptr;
    FileNode* next = nullptr;
    FileNode* children = nullptr;  // its listing, where a later step still needs it
};

// One pattern of a list; lists begin with a head node that holds none.
struct PatternNode {
    char* text = nullptr;
    PatternNode* next = nullptr;
};

using Count = long;

// Why option R removed nothing of the extras it found, where it refused.
enum class RemovalRefusal { None, Cap, OtherTree, TooLittle, MasterCut };

// Where the master file says it was made, from its origin line; present is
// false for a master file without one (the system's own format).
struct MasterOrigin {
    bool present = false;
    std::string path;     // the tree's absolute host path, unescaped
    uint64_t device = 0;  // the tree root's identity when the create ran
    uint64_t inode = 0;
    int64_t made_sec = 0;  // when the create started, UTC
    int32_t made_nsec = 0;
    bool birth_known = false;  // when the root directory was made, where told
    int64_t birth_sec = 0;
    int32_t birth_nsec = 0;
};

// What the status box has still to show. Its counters and its path change
// with every entry, far faster than anyone can read them: they are drawn at
// most every 50 ms, and always before anything else is drawn, a key is
// waited for or the run ends, so the final screen holds the final values.
struct BoxPending {
    using SlotBits = uint16_t;
    Count counts[sizeof(SlotBits) * 8] = {};  // a counter a bit of `slots`
    SlotBits slots = 0;                       // a bit per counter slot not drawn yet
    bool path = false;                        // walk_dir, not drawn yet
    int clock = 0;                            // 0: not asked yet; 1: paced by the platform's clock; -1: none, all drawn
    unsigned calls = 0;
    int64_t drawn_ms = 0;
};

struct RunState {
    Platform* platform = nullptr;
    Arena arena;
    // What option R keeps of the listings the walk is done with, apart from
    // the walk's arena: that gives back all it took at each level's end.
    Arena kept_arena;

    // What option R needs of the search path's listing and those below it
    // (compare/kept_listing.h); null until the compare has listed it.
    FileNode* tree_root = nullptr;
    PatternNode* include_list = nullptr;
    PatternNode* exclude_list = nullptr;
    PatternNode* exclude_dir_list = nullptr;
    std::unique_ptr<TextStream> master_fp;
    // How a compare reads master_fp. After it: destroyed first, so that a
    // thread reading ahead is joined before the stream goes. Ended by the
    // function the master module gives it as it makes one, which alone
    // knows a reader whole.
    std::unique_ptr<MasterReader, void (*)(MasterReader*)> master_reader{nullptr, nullptr};
    // How that reader reads ahead; the reader takes it as it is made.
    MasterFeedSettings feed_settings;
    std::unique_ptr<TextStream> output_fp;
    std::string master_path;
    std::string output_path;
    std::string work_master_path;
    // The reserved file beside the master file that a create writes; it takes
    // the master file's place only when whole. Empty once it has.
    std::string new_master_path;
    std::string search_path;
    // The directory the walk shows as where it is, for those who tell the
    // user (a failure's text, a progress line); the walk itself passes its
    // place down as arguments.
    std::string walk_dir;
    BoxPending box;
    std::string start_dir;
    std::string temp_output_name;
    std::string temp_master_name;
    char fast_drive = 0;
    OptionFlags options = 0;
    int saved_attr = 7;  // light grey until the box records its own
    int start_drive = 0;
    Count items = 0;
    Count matches = 0;
    Count miscompares = 0;
    Count missing = 0;
    Count extras = 0;
    int exit_status = 0;
    // The master file's root listing ended with its end marker: a file cut
    // short never drives the removal of extras.
    bool master_whole = false;
    RemovalRefusal removal_refused = RemovalRefusal::None;
    // The search path the master file was written from, as its root end
    // marker names it; empty when it names none.
    std::string master_root;
    MasterOrigin master_origin;
    // The identities of the master file and the report (0: none), taken once
    // at the first listing that asks: the run's own files are the files
    // their names lead to, whatever the tree calls them.
    uint64_t own_ids[3] = {0, 0, 0};
    bool own_ids_taken = false;
    // The length of the master file read, for telling a copy of it.
    int64_t master_size = -1;
    // Directories the compare could not read: what they held is reported
    // missing, and the user is told they were not checked.
    Count unreadable = 0;
    // A create: regular files recorded without a digest that was asked for
    // (changed while read, or unreadable).
    Count undigested = 0;
    // What the master file says of its tree: the steps its times were kept
    // in (nanoseconds, 1 for none coarser), and the digest its entries carry.
    int64_t master_time_step_ns = 1;
    DigestKind master_digest = DigestKind::None;
    // What a compare of entries with their own properties looks at (PropCheck).
    unsigned prop_checks = kDefaultChecks;
    TimeShift time_shift;
    // Where each record also goes, when a front end asks; null: the report only.
    RecordSink* records = nullptr;
    // The report's layout, where a front end has its own; null: the classic one.
    ReportLayout* layout = nullptr;

    const FormTraits* form = nullptr;  // the platform's traits, set with the platform
    const FormTraits& traits() const { return *form; }
};

}  // namespace travo
