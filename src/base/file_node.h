// The nodes of a run's in-memory tree and of its pattern lists.
#pragma once

#include <cstdint>

#include "base/entry_time.h"
#include "platform/entry_props.h"

namespace travo {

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

}  // namespace travo
