// The program's entry and the start-up of a run.
#pragma once

#include <string>
#include <vector>

#include "base/run_state.h"
#include "run/run_request.h"
#include "compare/diff_masters.h"

namespace travo {

// Runs the program on the process's one run state; does not return.
[[noreturn]] void run_program(Platform& platform, int argc, char** argv);
// One whole run of the faithful command line; args without the program
// name. Ends through the platform.
[[noreturn]] void travo_main(RunState& rs, Platform& platform, std::vector<std::string> args);
// One whole run of a request filled by a front end of its own.
[[noreturn]] void travo_run(RunState& rs, Platform& platform, const RunRequest& request);

// One whole diff of two master files. Ends through the platform.
[[noreturn]] void travo_diff(RunState& rs, Platform& platform, const DiffPlan& plan);

void init_run_state(RunState& rs);
// The compare from its paths to the report; no_output: the report is a
// working file.
void run_compare(RunState& rs, bool no_output);

}  // namespace travo
