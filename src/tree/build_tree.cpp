/*
 * Reads the directory rs.cur_dir into the list behind rs.cur_list, depth first: a subdirectory is
 * listed completely before the search goes on to the next entry. The two rs fields serve as the
 * arguments of the recursion, and each level keeps its own search and tail.
 */
#include "tree/build_tree.h"

#include <new>

#include "console/status_screen.h"
#include "base/master_format.h"
#include "base/shade.h"
#include "console/fatal.h"
#include "tree/listing.h"

namespace travo {

namespace {
FileNode* new_node(RunState& rs) {
    // The arena gives raw memory, so the placement new is what sets the fields to their defaults.
    void* p = rs.arena.allocate(sizeof(FileNode), alignof(FileNode));
    check_alloc(rs, p);
    return new (p) FileNode{};
}
}  // namespace

void build_tree(RunState& rs) {
    show_path(rs, SLOT_DIR, rs.cur_dir);
    auto search = rs.platform->files().find_first(rs.cur_dir + "*.*", kListingMask);
    FileNode* tail = rs.cur_list;
    // Told apart from an empty directory: the compare says it was not checked.
    tail->unread = search->failed();
    const char* dir_path = nullptr;  // one copy shared by the listing's nodes
    for (FindEntry e; search->next(e);) {
        Listed entry = take_entry(rs, e);
        if (!entry.taken) continue;
        // The shading is done on a copy after take_entry, which needs the real blanks for patterns
        // and paths.
        std::string shade = e.name;
        blanks_to_shade(shade);
        FileNode* node = new_node(rs);
        if (!dir_path) {
            dir_path = rs.arena.copy_string(rs.cur_dir.c_str(), rs.cur_dir.size());
            check_alloc(rs, dir_path);
        }
        node->dir_path = dir_path;
        node->name = rs.arena.copy_string(shade.c_str(), shade.size());
        check_alloc(rs, node->name);
        node->date = date_number(e.date);
        node->time = time_number(e.time);
        node->size = e.size;
        node->attrib = e.attrib;
        node->id = e.id;
        tail->next = node;
        tail = node;
        if (!entry.descend) continue;
        // The subdirectory gets its own head node, so an empty or unreadable one still has a list
        // to carry `unread`.
        tail->children = new_node(rs);
        {
            // The block ends the level before show_path: from there on rs.cur_dir has to be the
            // parent's path again.
            LevelScope level(rs);
            rs.cur_dir = entry.child_dir;
            rs.cur_list = tail->children;
            build_tree(rs);
        }
        show_path(rs, SLOT_DIR, rs.cur_dir);
    }
    tail->next = nullptr;
}

}  // namespace travo
