#include "compare/compare.h"
#include "compare/report.h"
#include "console/status_screen.h"
#include "master/read_master.h"
#include "base/shade.h"
#include "base/ascii.h"
#include "tree/listing.h"

namespace travo {

Count report_missing_subtree(RunState& rs, Count changes) {
    std::string name;
    MasterEntry m;
    bool at_marker = false;
    while (next_listing_entry(rs, name, m, at_marker)) {
        const bool counts = entry_counts(rs, name.c_str());
        if (counts) {
            show_count(rs, SLOT_ITEMS, ++rs.items);
            show_count(rs, SLOT_MISSING, ++rs.missing);
            ++changes;
        }
        shade_to_blanks(name);
        const bool is_dir = m.mode & ATTR_DIRECTORY;
        if (!is_dir || counts) write_missing(rs, name, m);
        // Only reached with all subdirectories asked for.
        if (descends(rs, m.mode, name)) {
            LevelScope level(rs);
            enter_recorded_dir(rs, name);
            changes = report_missing_subtree(rs, changes);
        }
    }
    return changes;
}

Count report_extras(RunState& rs, Count changes) {
    for (FileNode* n = rs.cur_list->next; n; n = n->next) {
        if (n->matched || is_working_file(rs, *n)) continue;
        const bool counts = entry_counts(rs, n->name);
        if (counts) {
            show_count(rs, SLOT_ITEMS, ++rs.items);
            show_count(rs, SLOT_EXTRAS, ++rs.extras);
            ++changes;
        }
        shade_to_blanks(n->name);
        const bool is_dir = n->attrib & ATTR_DIRECTORY;
        if (!is_dir || counts) write_extra(rs, *n);
        if (descends(rs, n->attrib, n->name) && n->children) {
            LevelScope level(rs);
            rs.cur_list = n->children;
            if (n->children->unread) {
                rs.cur_dir = std::string(n->dir_path) + n->name + "\\";
                write_unreadable(rs);
            }
            changes = report_extras(rs, changes);
        }
    }
    return changes;
}

}  // namespace travo
