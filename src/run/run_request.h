// What a run is asked to do, as types: the faithful builds read it from
// their command line, travo's front end fills it from its own. The core
// runs it, whoever filled it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/run_state.h"

namespace travo {

struct RunRequest {
    // OPT_CREATE with OPT_SUBTREE and OPT_NO_UPDATE, or a compare's bits; a
    // list's bit with its list (set with no item, it gives an empty list).
    OptionFlags options = 0;
    // The options were stated, not the compare's defaults: the mode line
    // then names each property as it is taken.
    bool options_stated = true;
    // As the form spells them; empty: the defaults of the system's rules.
    std::string search_path;
    std::string master_path;
    std::string output_path;
    bool no_output = false;  // the report is a working file, deleted at the end
    char fast_drive = 0;     // 0: the first RAM drive, else C
    // A create's patterns, in the order of kPatternLists (I, E, X).
    std::vector<std::string> lists[3];
    // Threads reading directories ahead of the walk; none: the host's default.
    std::optional<int> threads;
};

// The faithful builds' command line, without the program's name and its
// help and version forms. Fails on an option argument that names a path of
// the host.
RunRequest read_command_line(Platform& platform, const RunAsked& asked, std::vector<std::string> args);

// Runs the request in a run whose box is drawn and whose break is taken,
// up to the screen restored; the status in rs.counts.exit_status.
void run_request(RunState& rs, const RunRequest& request);

}  // namespace travo
