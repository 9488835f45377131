// Compare mode: the walk over the master file and the tree, the reports of
// missing subtrees and extras, and the end of the run.
#pragma once

#include <cstdint>
#include <string>

#include "base/run_state.h"

namespace travo {

void compare_dir(RunState& rs);
uint16_t merge_mode(uint16_t node_attrib, uint16_t master_mode);
int same_kind(uint16_t node_attrib, uint16_t master_mode);
// The dot rule: "." and ".." do not count under OPT_NO_DOTS.
bool entry_counts(const RunState& rs, const char* name);
// The run's working files, where the searched tree holds them, are never
// extras; another file of such a name is.
bool is_working_file(RunState& rs, const FileNode& node);

// Appends a recorded directory's name to cur_dir; a path beyond the form's
// limit is a structure error.
void enter_recorded_dir(RunState& rs, const std::string& name);
Count report_missing_subtree(RunState& rs, Count changes);
Count report_extras(RunState& rs, Count changes);

void finish_compare(RunState& rs);
// Remove: removes the extras below cur_list and reports each; DryRun: reports
// each as it would go, removing nothing; Count: adds to `would` how many the
// removal would try, writing nothing.
enum class RemovalPass { Remove, DryRun, Count };
void remove_extras(RunState& rs, RemovalPass pass = RemovalPass::Remove, Count* would = nullptr);
void view_output(RunState& rs);

void write_report_header(RunState& rs);
void write_report_lists(RunState& rs);

}  // namespace travo
