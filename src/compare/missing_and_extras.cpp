/*
 * Reports what pairing left over on either side: entries only the master file records, and listed
 * nodes no entry matched. Both functions recurse into directories, add to the run's shared counts
 * and pass the changes total down and back up. Extras are told by the matched flag, so a level's
 * pairing must be finished before its extras are reported.
 */
#include "base/shade.h"
#include "compare/compare.h"
#include "compare/kept_listing.h"
#include "compare/report.h"
#include "console/status_screen.h"
#include "master/read_master.h"
#include "platform/ascii.h"
#include "tree/list_level.h"
#include "tree/listing.h"

namespace travo {

Count report_missing_subtree(RunState& rs, const std::string& dir, Count changes) {
    std::string name;
    MasterEntry m;
    bool at_marker = false;
    while (next_listing_entry(rs.asked, rs.held, name, m, at_marker)) {
        const bool counts = entry_counts(rs.asked, name.c_str());
        if (counts) {
            show_count(*rs.platform, rs.held, SLOT_ITEMS, ++rs.counts.items);
            show_count(*rs.platform, rs.held, SLOT_MISSING, ++rs.counts.missing);
            ++changes;
        }
        shade_to_blanks(name);
        const bool is_dir = m.mode & ATTR_DIRECTORY;
        // A file is written even when it does not count; a directory that does not count is left
        // out.
        if (!is_dir || counts) write_missing(*rs.platform, rs.asked, rs.held, dir, name, m);
        // Only reached with all subdirectories asked for.
        if (descends(rs.asked, m.mode, name))
            changes = report_missing_subtree(rs, enter_recorded_dir(rs.asked, rs.held, dir, name), changes);
    }
    return changes;
}

Count report_extras(RunState& rs, const std::string& dir, FileNode* head, Count changes) {
    for (FileNode* n = head->next; n; n = n->next) {
        if (n->matched || is_working_file(*rs.platform, rs.asked, rs.held, *n)) continue;
        const bool counts = entry_counts(rs.asked, n->name);
        if (counts) {
            show_count(*rs.platform, rs.held, SLOT_ITEMS, ++rs.counts.items);
            show_count(*rs.platform, rs.held, SLOT_EXTRAS, ++rs.counts.extras);
            ++changes;
        }
        // Changes the node's own name, so the child path built below has blanks too.
        shade_to_blanks(n->name);
        const bool is_dir = n->attrib & ATTR_DIRECTORY;
        if (!is_dir || counts) write_extra(*rs.platform, rs.asked, rs.held, *n);
        if (n->nests) {
            // Listed only now: nothing of the master file pairs with it.
            const std::string child = n->dir_path + std::string(n->name) + "\\";
            // The child's listing lives in the walk's arena only until the release below, so
            // memory grows with depth, not with the number of extras.
            const Arena::Mark below = rs.held.arena.mark();
            show_path(*rs.platform, rs.held, SLOT_DIR, child);
            FileNode* listing = list_level(*rs.platform, rs.asked, rs.held, child);
            // The flag stays on the listing's head, which is copied below; decide_removals then
            // keeps this directory.
            if (listing->unread) write_unreadable(rs, child);
            changes = report_extras(rs, child, listing, changes);
            show_path(*rs.platform, rs.held, SLOT_DIR, dir);
            // Must come before the release, which would leave n->children pointing at freed nodes.
            // The recursive call has already kept the deeper levels.
            if (keeps_listings(rs.asked)) n->children = keep_listing(rs.held.kept_arena, listing, true);
            rs.held.arena.release(below);
        }
    }
    return changes;
}

}  // namespace travo
