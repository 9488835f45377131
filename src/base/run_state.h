// The one record of a run, and the nodes it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/arena.h"
#include "base/form_traits.h"
#include "base/options.h"
#include "base/text_stream.h"
#include "base/time_shift.h"

namespace travo {

class Platform;
class RecordSink;

// How a master entry claimed a node: by its exact spelling, or by a spelling
// equal but for case; such a directory is contested when an entry of its
// exact spelling comes later in the same listing. What lies below a
// contested directory was compared with another entry's listing, so option R
// never removes anything there.
enum MatchMark : uint16_t { MATCHED = 0x1, MATCHED_BY_CASE = 0x2, MATCH_CONTESTED = 0x4 };

// One entry of the in-memory tree; names and paths live in the run's arena.
struct FileNode {
    const char* dir_path = nullptr;  // shared by the nodes of one listing
    char* name = nullptr;            // shade form; turned back in place for reports
    int64_t size = 0;
    int32_t date = 0;                // DDMMYY as a number
    int32_t time = 0;                // HHMMSS as a number
    uint16_t attrib = 0;
    uint16_t matched = 0;            // non-zero once a master entry claimed it; see below
    bool unread = false;             // on a listing's head: the directory could not be read
    uint64_t id = 0;                 // the host's identity of the entry, as listed
    FileNode* next = nullptr;
    FileNode* children = nullptr;
};

// One pattern of a list; lists begin with a head node that holds none.
struct PatternNode {
    char* text = nullptr;
    PatternNode* next = nullptr;
};

using Count = long;

struct RunState {
    Platform* platform = nullptr;
    Arena arena;

    FileNode* tree_root = nullptr;
    FileNode* cur_list = nullptr;
    PatternNode* include_list = nullptr;
    PatternNode* exclude_list = nullptr;
    PatternNode* exclude_dir_list = nullptr;
    std::unique_ptr<TextStream> master_fp;
    std::unique_ptr<TextStream> output_fp;
    std::string master_path;
    std::string output_path;
    std::string work_master_path;
    // The reserved file beside the master file that a create writes; it takes
    // the master file's place only when whole. Empty once it has.
    std::string new_master_path;
    std::string search_path;
    std::string cur_dir;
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
    // The search path the master file was written from, as its root end
    // marker names it; empty when it names none.
    std::string master_root;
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
    TimeShift time_shift;
    // Where each record also goes, when a front end asks; null: the report only.
    RecordSink* records = nullptr;

    const FormTraits* form = nullptr;  // the platform's traits, set with the platform
    const FormTraits& traits() const { return *form; }
};

// A nested level for the length of a scope: cur_dir and cur_list are put
// back as they were when it ends, however the level changed them.
class LevelScope {
public:
    explicit LevelScope(RunState& rs) : rs_(rs), dir_(rs.cur_dir), list_(rs.cur_list) {}
    ~LevelScope() {
        rs_.cur_dir = std::move(dir_);
        rs_.cur_list = list_;
    }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;

private:
    RunState& rs_;
    std::string dir_;
    FileNode* list_;
};

// "YES" for a non-zero flag, "NO " for zero.
const char* yes_no(OptionFlags flag);

}  // namespace travo
