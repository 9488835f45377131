// The program's entry and the start-up of a run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "compare/diff_masters.h"
#include "run/run_request.h"

namespace travo {

// Each runs one whole run and returns its exit status, having closed what
// the run held open and, where it failed, told why; the form's entry then
// ends the process.

// The program on the process's one run state.
int run_program(Platform& platform, int argc, char** argv);
// The faithful command line; args without the program name.
int travo_main(RunState& rs, Platform& platform, std::vector<std::string> args);
// A request filled by a front end of its own.
int travo_run(RunState& rs, Platform& platform, const RunRequest& request);
// A diff of two master files.
int travo_diff(RunState& rs, Platform& platform, const DiffPlan& plan);
// Any part of a run as a whole run: body returns, or throws the end of a
// run that failed, and the run ends as every run ends.
int run_guarded(RunState& rs, Platform& platform, const std::function<void()>& body);

void init_run_state(RunState& rs);
// The compare from its paths to the report; no_output: the report is a
// working file.
void run_compare(RunState& rs, bool no_output);

}  // namespace travo
