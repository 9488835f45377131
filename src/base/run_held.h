// What a run holds open: its memory, its streams and working files, the
// reader of its master file, and the screen it draws on. Closed in the order
// close_run gives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/arena.h"
#include "base/file_node.h"
#include "base/master_facts.h"
#include "base/run_counts.h"
#include "platform/text_stream.h"

namespace travo {

class MasterReader;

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

struct RunHeld {
    Arena arena;
    // What option R keeps of the listings the walk is done with, apart from
    // the walk's arena: that gives back all it took at each level's end.
    Arena kept_arena;
    // What option R needs of the search path's listing and those below it
    // (compare/kept_listing.h); null until the compare has listed it.
    FileNode* tree_root = nullptr;

    std::unique_ptr<TextStream> master_fp;
    // How a compare reads master_fp. After it: destroyed first, so that a
    // thread reading ahead is joined before the stream goes. Ended by the
    // function the master module gives it as it makes one, which alone
    // knows a reader whole.
    std::unique_ptr<MasterReader, void (*)(MasterReader*)> master_reader{nullptr, nullptr};
    MasterFacts master;
    std::unique_ptr<TextStream> output_fp;

    std::string work_master_path;
    // The reserved file beside the master file that a create writes; it takes
    // the master file's place only when whole. Empty once it has.
    std::string new_master_path;
    std::string temp_output_name;
    std::string temp_master_name;
    // The identities of the master file and the report (0: none), taken once
    // at the first listing that asks: the run's own files are the files
    // their names lead to, whatever the tree calls them.
    uint64_t own_ids[3] = {0, 0, 0};
    bool own_ids_taken = false;

    // The directory the walk shows as where it is, for those who tell the
    // user (a failure's text, a progress line); the walk itself passes its
    // place down as arguments.
    std::string walk_dir;
    BoxPending box;
    int saved_attr = 7;  // light grey until the box records its own
};

}  // namespace travo
