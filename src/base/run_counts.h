// What a run counts as it goes: what the box, the summary and the status
// tell at its end.
#pragma once

#include "base/time_shift.h"

namespace travo {

using Count = long;

// Why option R removed nothing of the extras it found, where it refused.
enum class RemovalRefusal { None, Cap, OtherTree, TooLittle, MasterCut };

struct RunCounts {
    Count items = 0;
    Count matches = 0;
    Count miscompares = 0;
    Count missing = 0;
    Count extras = 0;
    // Directories the compare could not read: what they held is reported
    // missing, and the user is told they were not checked.
    Count unreadable = 0;
    // A create: regular files recorded without a digest that was asked for
    // (changed while read, or unreadable).
    Count undigested = 0;
    int exit_status = 0;
    RemovalRefusal removal_refused = RemovalRefusal::None;
    // Whether every time mismatch is off by the same hours, for the hint.
    TimeShift time_shift;
};

}  // namespace travo
