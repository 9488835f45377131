#include "tree/list_level.h"

#include <new>

#include "base/master_format.h"
#include "console/fatal.h"
#include "tree/listing.h"

namespace travo {

namespace {
FileNode* new_node(RunState& rs) {
    void* p = rs.arena.allocate(sizeof(FileNode), alignof(FileNode));
    check_alloc(rs, p);
    return new (p) FileNode{};
}
}  // namespace

FileNode* unread_level(RunState& rs) {
    FileNode* head = new_node(rs);
    head->unread = true;
    return head;
}

FileNode* list_level(RunState& rs, const std::string& dir) {
    FileNode* head = new_node(rs);
    auto search = rs.platform->files().find_first(dir + "*.*", kListingMask);
    // Told apart from an empty directory: the compare says it was not checked.
    head->unread = search->failed();
    FileNode* tail = head;
    const char* dir_path = nullptr;  // one copy shared by the listing's nodes
    for (FindEntry e; search->next(e);) {
        Listed entry = take_entry(rs, dir, e);
        if (!entry.taken) continue;
        shade_entry_name(e);
        FileNode* node = new_node(rs);
        if (!dir_path) {
            dir_path = rs.arena.copy_string(dir.c_str(), dir.size());
            check_alloc(rs, dir_path);
        }
        node->dir_path = dir_path;
        node->name = rs.arena.copy_string(e.name.c_str(), e.name.size());
        check_alloc(rs, node->name);
        node->date = date_number(e.date);
        node->time = time_number(e.time);
        node->era = listed_era(e.date, e.time_range);
        node->size = e.size;
        node->attrib = e.attrib;
        node->id = e.id;
        node->nests = entry.descend;
        if (e.props.known) {
            void* props = rs.arena.allocate(sizeof(EntryProps), alignof(EntryProps));
            check_alloc(rs, props);
            node->props = new (props) EntryProps(e.props);
            if (e.props.type == EntryType::Link) {
                node->link = rs.arena.copy_string(e.link.c_str(), e.link.size());
                check_alloc(rs, node->link);
            }
        }
        tail->next = node;
        tail = node;
    }
    return head;
}

}  // namespace travo
