// A diff: two master files compared with each other, without a tree. The
// earlier file stands where a compare's master file stands and the later
// one where its tree does, so a diff gives the records, the counts and the
// status that a compare of the later tree with the earlier file gives.
#pragma once

#include <string>

#include "base/run_state.h"
#include "compare/diff_sides.h"

namespace travo {

// What the front end asks of a diff, as the core names its files.
struct DiffPlan {
    std::string old_master;
    std::string new_master;
    // The report; empty when nobody reads it.
    std::string output;
    // Where the records' paths start, as a compare's search path.
    std::string root;
    // What is compared and reported: OPT_SIZE, OPT_DATE, OPT_TIME, OPT_MODE,
    // OPT_NO_DOTS, OPT_EXCLUDE_DS, OPT_VERBOSE.
    OptionFlags options = OPT_COMPARE_DEFAULTS;
};

// The whole diff: both files opened and their headers read, the report's
// header, the listings paired, the summary and the exit status (0: no
// change, 2: changes). A damaged file ends the run naming it.
void run_diff(RunState& rs, const DiffPlan& plan);

// The listings of both files, side by side, from their root listings to
// the end of each file. Entries pair by name in one listing's order where
// the other agrees; an entry met out of order waits (with its listing,
// read past) for its partner until the listing ends.
void diff_listings(RunState& rs, DiffSides& sides);

}  // namespace travo
