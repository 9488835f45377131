// Compare mode: the walk over the master file and the tree, the reports of
// missing subtrees and extras, and the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_state.h"

namespace travo {

// Compares directory `dir` (its path with a trailing backslash, as the
// master file spells it; the search path at the top) with its listing, the
// directories below it as the walk reaches them; at the search path it then
// ends the compare. `listed` is the same directory as the tree spells it,
// which a directory paired by case spells otherwise: the tree is listed,
// and its entries named, by the tree's spelling. The listing goes as soon
// as the directory is done; what a later step still needs of it is left in
// `kept` (null when nothing).
void compare_dir(RunState& rs, const std::string& dir, const std::string& listed, FileNode*& kept);
// Whether the listings stay for the removal of extras after the compare.
bool keeps_listings(const RunAsked& asked);
uint16_t merge_mode(uint16_t node_attrib, uint16_t master_mode);
int same_kind(uint16_t node_attrib, uint16_t master_mode);
// The dot rule: "." and ".." do not count under OPT_NO_DOTS.
bool entry_counts(const RunAsked& asked, const char* name);
// The run's working files, where the searched tree holds them, are never
// extras; another file of such a name is.
bool is_working_file(Platform& platform, const RunAsked& asked, RunHeld& held, const FileNode& node);

struct MasterEntry;
// Where both the master file and the listing give the entry's own
// properties: the checks of the run (PropCheck bits) on which they differ.
unsigned property_differences(const RunAsked& asked, const MasterFacts& master, const MasterEntry& m,
                              const FileNode& n);

// The path of the recorded directory `name` in `dir`; a path beyond the
// form's limit is a structure error.
std::string enter_recorded_dir(const RunAsked& asked, RunHeld& held, const std::string& dir, const std::string& name);
// What the master file records below `dir`, reported missing.
Count report_missing_subtree(RunState& rs, const std::string& dir, Count changes);
// The nodes after `head` (a listing of `dir`) that no entry claimed, and
// what lies below them, reported extra.
Count report_extras(RunState& rs, const std::string& dir, FileNode* head, Count changes);

void finish_compare(RunState& rs);
// What the report alone does not tell: directories that could not be read,
// and a master file that every time mismatch says was written under
// another time zone.
void tell_unchecked(Platform& platform, const RunCounts& counts);
// Decides, once and before anything goes, what option R does with each node
// after `head` and below (FileNode::fate), asking the platform the same
// questions the removal asks; the preview, the cap and the removal all
// follow it. Gives how many entries would go; `all_go` tells whether
// everything there would (a directory can go only then).
Count decide_removals(Platform& platform, const RunAsked& asked, RunHeld& held, FileNode* head, bool* all_go = nullptr);
// Carries out the decisions below `head`, each with its line; a dry run
// writes "Would remove" where the removal would act, and every other line
// as the removal writes it.
void remove_extras(Platform& platform, const RunAsked& asked, RunHeld& held, FileNode* head, bool dry_run);
// How many extras below head option R kept as there before the master file
// was written, as decided or as found at their removal.
Count kept_as_older(const RunAsked& asked, const FileNode* head);
// Whether option R may go on: the master file was made from this tree (where
// the form records that), and the tree holds at least as much of what it
// records as is missing. A refusal is written to the report and told to the
// user with how to go on; the platform's force lets it go on.
bool removal_allowed(RunState& rs);
void view_output(Platform& platform, const RunAsked& asked, RunHeld& held);

// paths: the lines that name the files compared, in place of the search
// path's, the master file's, the report's and the fast drive's.
void write_report_header(Platform& platform, const RunAsked& asked, RunHeld& held, std::string_view paths = {});
void write_report_lists(const RunAsked& asked, RunHeld& held);

}  // namespace travo
