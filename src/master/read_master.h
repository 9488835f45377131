// Reading the master file in compare mode: header, pattern lists, entries.
#pragma once

#include <cstdint>
#include <string>

#include "base/run_asked.h"
#include "base/run_held.h"

namespace travo {

class Platform;

void read_master_header(RunAsked& asked, RunHeld& held);
// After the header: the form line, when there is one. A master file is read
// only by the form it names (the system's format names none); another
// form's file ends the run, its names unread.
void read_master_form(Platform& platform, const RunAsked& asked, RunHeld& held);
void read_pattern_lines(const RunAsked& asked, RunHeld& held);
void read_pattern_list(const RunAsked& asked, RunHeld& held, PatternNode* head, char letter);
// After the lists: the comment lines before the first entry, the first
// origin line among them read into master_origin. A damaged origin line is
// a structure error.
void read_master_origin(const RunAsked& asked, RunHeld& held);
void skip_line(const RunAsked& asked, RunHeld& held);
// At the start of a listing: whether the create marked it left out, its
// directory unreadable then (the mark is taken); false, nothing taken, else.
bool listing_left_out(const RunAsked& asked, RunHeld& held);
// After the root listing's end marker only blank lines, comment lines or a
// Ctrl-Z may follow; anything else is a structure error.
void check_master_end(const RunAsked& asked, RunHeld& held);
// A master file of a form that always ends its root listing with an end
// marker (travo's own) and ends without it was cut short: what was recorded
// after the cut would be reported as extra, so it is refused as damaged.
void check_master_cut(const RunAsked& asked);

// One entry line after its name token.
struct MasterEntry {
    int64_t size = 0;
    int32_t date = 0;
    int32_t time = 0;
    uint16_t mode = 0;
    // travo's own form: the properties on the entry's line, where it has
    // them (a master file made before they were recorded has none).
    EntryProps props;
    std::string link;
    bool has_link = false;
    // The size a listing shows for it. A writer of 32-bit sizes writes a
    // file over 2 GiB as a negative number: that is the file it means.
    int64_t listed_size() const { return size < 0 ? size + (int64_t{1} << 32) : size; }
};

// The next entry of a listing, comment lines skipped. False at the end of
// the listing: at_marker then tells whether it was the end marker (whose
// line is skipped) or the end of the file.
// marker_rest, when given, takes the rest of the end marker's line.
bool next_listing_entry(const RunAsked& asked, RunHeld& held, std::string& name, MasterEntry& entry, bool& at_marker,
                        std::string* marker_rest = nullptr);
// The four values of an entry line; a value missing, not a number or wider
// than its field is a structure error.
MasterEntry read_entry_values(const RunAsked& asked, RunHeld& held);
// After the header and the lists: the listings are read ahead on a thread of
// their own where that pays (master_reader.h); the functions above take
// from it, errors and all, at the points they would meet them here.
void start_master_feed(Platform& platform, const RunAsked& asked, RunHeld& held);

}  // namespace travo
