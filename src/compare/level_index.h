// The lookup of one level's nodes by name. The master file records a
// directory in the order it was listed when written, so the node after the
// one paired last is tried first; only when it is not the one, a long list
// is indexed on the case-folded name, so a level costs no more than its
// length. The answer is the one a search from the list's head gives: the
// first node in list order that passes. (A listing holds each spelling once,
// as a directory does: the node tried first, spelt as asked and not yet
// paired, is then the only one of that spelling.)
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/run_state.h"
#include "platform/ascii.h"

namespace travo {

class LevelIndex {
public:
    // exact_only: a name pairs only with its own spelling, never with one
    // equal but for case (a form whose names keep the host's case).
    explicit LevelIndex(FileNode* head, bool exact_only = false);

    // The node a master entry named `name` pairs with: among the nodes no
    // entry has paired yet, those spelt exactly as `name` when there are
    // any, else those equal to it but for case; of these the first in list
    // order for which accept(node) is true. nullptr when there is none. So
    // on a host that keeps "Pod" and "pod" apart, each entry finds its own.
    template <class Accept>
    FileNode* find(const char* name, Accept&& accept);

    // Unlinks the matched file nodes, as the walk leaves its lists.
    static void unlink_matched_files(FileNode* head);

private:
    static uint64_t fold_hash(const char* name);
    void build_index();
    template <class Accept>
    FileNode* search(const char* name, Accept&& accept);
    // A paired node, file or directory, is never offered to another entry.
    static bool offered(const FileNode* n) { return !n->matched; }
    template <class Visit>
    void each_candidate(const char* name, Visit&& visit, bool paired_too = false) const;

    FileNode* head_;
    FileNode* next_;  // the node after the one paired last
    bool exact_only_;
    bool searched_ = false;
    std::vector<std::pair<uint64_t, FileNode*>> by_hash_;  // sorted; list order among equals
    bool indexed_ = false;
};

template <class Visit>
void LevelIndex::each_candidate(const char* name, Visit&& visit, bool paired_too) const {
    if (!indexed_) {
        for (FileNode* n = head_->next; n; n = n->next)
            if ((paired_too || offered(n)) && equal_fold(name, n->name) && !visit(n)) return;
        return;
    }
    uint64_t h = fold_hash(name);
    auto it = std::lower_bound(by_hash_.begin(), by_hash_.end(), std::make_pair(h, static_cast<FileNode*>(nullptr)),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    for (; it != by_hash_.end() && it->first == h; ++it)
        if ((paired_too || offered(it->second)) && equal_fold(name, it->second->name) && !visit(it->second)) return;
}

template <class Accept>
FileNode* LevelIndex::find(const char* name, Accept&& accept) {
    FileNode* n = next_;
    if (!(n && !n->matched && std::strcmp(name, n->name) == 0 && accept(n))) n = search(name, accept);
    if (n) next_ = n->next;
    return n;
}

template <class Accept>
FileNode* LevelIndex::search(const char* name, Accept&& accept) {
    if (!searched_) {
        searched_ = true;
        build_index();
    }
    // A node of this exact spelling that an earlier entry claimed by another
    // spelling was claimed wrongly: it is contested from now on.
    each_candidate(
        name,
        [&](FileNode* n) {
            if ((n->matched & MATCHED_BY_CASE) && std::strcmp(name, n->name) == 0) n->matched |= MATCH_CONTESTED;
            return true;
        },
        true);
    FileNode* found = nullptr;
    bool exact_seen = false;
    each_candidate(name, [&](FileNode* n) {
        if (std::strcmp(name, n->name) != 0) return true;
        exact_seen = true;
        if (accept(n)) found = n;
        return found == nullptr;
    });
    if (found || exact_seen || exact_only_) return found;
    each_candidate(name, [&](FileNode* n) {
        if (accept(n)) found = n;
        return found == nullptr;
    });
    return found;
}

}  // namespace travo
