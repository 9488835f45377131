/*
 * Provides the slower side of a name lookup, a hash index sorted over one level's list, and the
 * unlinking of paired files once the walk leaves that list.
 */
#include "compare/level_index.h"
#include "platform/platform.h"

#include <algorithm>

#include "platform/ascii.h"

namespace travo {

namespace {
// Short lists are searched directly.
constexpr size_t kIndexFrom = 16;
}  // namespace

uint64_t LevelIndex::fold_hash(const char* name) {
    uint64_t h = 1469598103934665603ULL;
    for (; *name; ++name) h = (h ^ static_cast<unsigned char>(upper_char(*name))) * 1099511628211ULL;
    return h;
}

LevelIndex::LevelIndex(FileNode* head, bool exact_only) : head_(head), next_(head->next), exact_only_(exact_only) {}

void LevelIndex::build_index() {
    size_t n = 0;
    FileNode* head = head_;
    for (FileNode* p = head->next; p && n < kIndexFrom; p = p->next) ++n;
    // With 15 nodes indexed_ stays false and lookups walk the list; with 16 the index is built.
    if (n < kIndexFrom) return;
    for (FileNode* p = head->next; p; p = p->next) by_hash_.emplace_back(fold_hash(p->name), p);
    // Stable, so equal hashes keep list order and a lookup meets the first such node first.
    std::stable_sort(by_hash_.begin(), by_hash_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    indexed_ = true;
}

void LevelIndex::unlink_matched_files(FileNode* head) {
    FileNode* prev = head;
    for (FileNode* n = head->next; n; n = n->next) {
        // prev stays put after an unlink, so neighbouring matched files all drop out.
        if (n->matched && !(n->attrib & ATTR_DIRECTORY))
            prev->next = n->next;
        else
            prev = n;
    }
}

}  // namespace travo
