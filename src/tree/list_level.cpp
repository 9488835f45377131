/*
 * Turns one directory's search into a linked list of nodes behind a head that carries no entry.
 * Each entry found goes through take_entry, which decides whether it is kept, and is then copied
 * into arena memory. The head's unread mark tells a failed search from an empty directory.
 */
#include "tree/list_level.h"

#include <new>

#include "base/master_format.h"
#include "console/fatal.h"
#include "tree/listing.h"

namespace travo {

namespace {
FileNode* new_node(Arena& arena) {
    void* p = arena.allocate(sizeof(FileNode), alignof(FileNode));
    check_alloc(p);
    // The braces give unset fields their defaults; the last node's next is never assigned, so the
    // list's end relies on this.
    return new (p) FileNode{};
}
}  // namespace

FileNode* unread_level(Arena& arena) {
    FileNode* head = new_node(arena);
    head->unread = true;
    return head;
}

// dir must end in its separator, as the wildcard is appended directly: "C:\SRC\" searches
// "C:\SRC\*.*".
FileNode* list_level(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir) {
    FileNode* head = new_node(held.arena);
    auto search = platform.files().find_first(dir + "*.*", kListingMask);
    // Told apart from an empty directory: the compare says it was not checked.
    head->unread = search->failed();
    FileNode* tail = head;
    const char* dir_path = nullptr;  // one copy shared by the listing's nodes
    for (FindEntry e; search->next(e);) {
        Listed entry = take_entry(platform, asked, held, dir, e);
        if (!entry.taken) continue;
        // Comes after take_entry, which sees the name as found, and before the copy that the node
        // keeps.
        shade_entry_name(e);
        FileNode* node = new_node(held.arena);
        if (!dir_path) {
            dir_path = held.arena.copy_string(dir.c_str(), dir.size());
            check_alloc(dir_path);
        }
        node->dir_path = dir_path;
        node->name = held.arena.copy_string(e.name.c_str(), e.name.size());
        check_alloc(node->name);
        node->date = date_number(e.date);
        node->time = time_number(e.time);
        node->era = listed_era(e.date, e.time_range);
        node->size = e.size;
        node->attrib = e.attrib;
        node->id = e.id;
        node->nests = entry.descend;
        // Without known properties, a link's text is not copied either.
        if (e.props.known) {
            void* props = held.arena.allocate(sizeof(EntryProps), alignof(EntryProps));
            check_alloc(props);
            node->props = new (props) EntryProps(e.props);
            if (e.props.type == EntryType::Link) {
                node->link = held.arena.copy_string(e.link.c_str(), e.link.size());
                check_alloc(node->link);
            }
        }
        tail->next = node;
        tail = node;
    }
    return head;
}

}  // namespace travo
