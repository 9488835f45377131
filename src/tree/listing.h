// The one decision the master file writer and the tree builder share about
// each entry a directory search returns, so that both stay in step.
#pragma once

#include <string>

#include "platform/platform.h"
#include "run/run_state.h"

namespace travo {

// Normal, read-only, hidden, system, directory and archive entries.
inline constexpr unsigned kListingMask = 0x37;

struct Listed {
    bool taken = false;
    bool descend = false;   // a taken subdirectory under OPT_SUBTREE
    std::string child_dir;  // its path with a trailing backslash
};

bool is_dot_name(const std::string& name);

// Whether the entry is recorded and descended. The name may be turned to
// upper case in place by the selection. Names the master file cannot carry,
// and directories whose path would outgrow the form's path field, are not taken.
Listed take_entry(RunState& rs, FindEntry& entry);

}  // namespace travo
