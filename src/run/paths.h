// Completion of the search path, the master file and the output file.
#pragma once

#include <string>

#include "base/run_state.h"

namespace travo {

// "D:" and "D:SRC" name the root of D: a backslash goes after the colon.
void fix_drive_root(std::string& path);
bool is_absolute(const std::string& path);
void resolve_paths(Platform& platform, RunAsked& asked, RunHeld& held);
// no_output: the report is a working file of the run's, deleted at the end.
void name_output_file(Platform& platform, RunAsked& asked, RunHeld& held, bool no_output = false);
// The letter of the drive current at start-up.
char start_drive_letter(const RunAsked& asked);

}  // namespace travo
