// The lookup of one level's nodes by name. Long lists are indexed on the
// case-folded name, so a level costs no more than its length, and the answer
// is the one a search from the list's head gives: the first node in list
// order that passes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "run/run_state.h"

namespace travo {

class LevelIndex {
public:
    explicit LevelIndex(FileNode* head);

    // The first node in list order, whose name equals `name` without regard
    // to case, for which accept(node) is true; nullptr when there is none.
    // Matched file nodes are gone from the level and never offered.
    template <class Accept>
    FileNode* find(const char* name, Accept&& accept) const;

    // Unlinks the matched file nodes, as the walk leaves its lists.
    static void unlink_matched_files(FileNode* head);

private:
    static uint64_t fold_hash(const char* name);
    static bool gone(const FileNode* n) { return n->matched && !(n->attrib & 0x10); }

    FileNode* head_;
    std::vector<std::pair<uint64_t, FileNode*>> by_hash_;  // sorted; list order among equals
    bool indexed_ = false;
};

bool names_equal_fold(const char* a, const char* b);

template <class Accept>
FileNode* LevelIndex::find(const char* name, Accept&& accept) const {
    if (!indexed_) {
        for (FileNode* n = head_->next; n; n = n->next)
            if (!gone(n) && names_equal_fold(name, n->name) && accept(n)) return n;
        return nullptr;
    }
    uint64_t h = fold_hash(name);
    auto it = std::lower_bound(by_hash_.begin(), by_hash_.end(), std::make_pair(h, static_cast<FileNode*>(nullptr)),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    for (; it != by_hash_.end() && it->first == h; ++it) {
        FileNode* n = it->second;
        if (!gone(n) && names_equal_fold(name, n->name) && accept(n)) return n;
    }
    return nullptr;
}

}  // namespace travo
