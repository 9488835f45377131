// The program's entry and the start-up of a run.
#pragma once

#include <string>
#include <vector>

#include "base/run_state.h"
#include "compare/diff_masters.h"

namespace travo {

// Runs the program on the process's one run state; does not return.
[[noreturn]] void run_program(Platform& platform, int argc, char** argv);
// One whole run; args without the program name. Ends through the platform.
[[noreturn]] void travo_main(RunState& rs, Platform& platform, std::vector<std::string> args);

// One whole diff of two master files. Ends through the platform.
[[noreturn]] void travo_diff(RunState& rs, Platform& platform, const DiffPlan& plan);

void init_run_state(RunState& rs);
// The option argument, or the compare defaults. Gives the position of the
// search path.
size_t read_option_argument(RunState& rs, std::vector<std::string>& args);
// The search path and the master file.
void read_paths(RunState& rs, const std::vector<std::string>& args, size_t first);
// The output file and the fast drive (compare mode).
void read_compare_arguments(RunState& rs, const std::vector<std::string>& args, size_t first);
void parse_options(RunState& rs, const std::string& option_text);
void collect_lists(RunState& rs, std::vector<std::string>& args);
void run_compare(RunState& rs);

}  // namespace travo
