// The one decision the master file writer and the tree builder share about
// each entry a directory search returns, so that both stay in step.
#pragma once

#include <string>

#include "base/run_asked.h"
#include "base/run_held.h"
#include "platform/platform.h"

namespace travo {

// Normal, read-only, hidden, system, directory and archive entries.
inline constexpr unsigned kListingMask = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_ARCHIVE;

struct Listed {
    bool taken = false;
    bool descend = false;   // a taken subdirectory under OPT_SUBTREE
    std::string child_dir;  // its path with a trailing backslash
};

bool is_dot_name(const std::string& name);

// Whether the walks go down into an entry: a directory, neither "." nor
// "..", with all subdirectories asked for.
bool descends(const RunAsked& asked, unsigned attrib, std::string_view name);

// Whether the file `name` (with its blanks) in directory `dir` is one of the
// run's own files: the master file read or replaced, the new one being
// written, or the report. A run never records or reports its own files;
// they are told by identity, not spelling, and only a name equal to theirs,
// or an entry listed with the identity of one (`id`, 0 when not known), is
// asked about.
bool is_own_file(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                 const std::string& name, uint64_t id = 0);
// Whether a name of `size` bytes can be one of the run's own files by its
// spelling: as long as one of their names.
bool may_spell_own_file(const RunAsked& asked, const RunHeld& held, size_t size);

// Whether the entry of directory `dir` (its path with a trailing backslash)
// is recorded and descended. Names the master file cannot carry,
// directories whose path would outgrow the form's path field, and the run's
// own files are not taken.
Listed take_entry(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir, FindEntry& entry);

// The entry's name turned into its shade form, as the master file and the
// tree hold it; made where the directory was read, as a rule.
void shade_entry_name(FindEntry& entry);

}  // namespace travo
