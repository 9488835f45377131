#include "compare/kept_listing.h"

#include <cstring>
#include <new>

#include "console/fatal.h"

namespace travo {

namespace {
FileNode* copy_node(Arena& kept_arena, const FileNode& from) {
    void* p = kept_arena.allocate(sizeof(FileNode), alignof(FileNode));
    check_alloc(p);
    FileNode* n = new (p) FileNode(from);
    n->next = nullptr;
    return n;
}

// A matched file is never looked at again; a matched directory only for
// what lies below it; a contested one for its own line alone.
bool needed(const FileNode& n) { return !n.matched || (n.matched & MATCH_CONTESTED) || n.children; }
}  // namespace

FileNode* keep_listing(Arena& kept_arena, const FileNode* head, bool whole) {
    FileNode* kept = nullptr;
    FileNode* tail = nullptr;
    const char* from_path = nullptr;  // the listing's one path, and its copy
    const char* to_path = nullptr;
    for (const FileNode* n = head->next; n; n = n->next) {
        if (!whole && !needed(*n)) continue;
        if (!kept) kept = tail = copy_node(kept_arena, *head);
        FileNode* c = copy_node(kept_arena, *n);
        if (n->matched & MATCH_CONTESTED) c->children = nullptr;
        if (n->dir_path != from_path) {
            from_path = n->dir_path;
            to_path = kept_arena.copy_string(n->dir_path, std::strlen(n->dir_path));
            check_alloc(to_path);
        }
        c->dir_path = to_path;
        c->name = kept_arena.copy_string(n->name, std::strlen(n->name));
        check_alloc(c->name);
        tail->next = c;
        tail = c;
    }
    if (!kept && whole) kept = copy_node(kept_arena, *head);
    return kept;
}

}  // namespace travo
