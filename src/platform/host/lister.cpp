/*
 * Lists one directory per call for the walk, preferring what a worker has already read and reading
 * on the spot otherwise. Either way the listing must pass the identity check first; then it feeds
 * the fold index, the read-ahead queue and the record of its subdirectories, the last of which
 * moves the paths away and so comes last.
 */
#include "platform/host/lister.h"

#include <cstdint>

namespace travo::host {

Lister::~Lister() { stop_read_ahead(); }

void Lister::start_read_ahead(int workers, size_t path_limit) {
    walk_path_limit_ = path_limit;
    if (!pseudo_) pseudo_ = read_pseudo_fs();
    ahead_ = std::make_unique<ReadAhead>(workers, resolver_.name_rule(), *pseudo_);
    if (ahead_->workers() == 0) ahead_.reset();
}

void Lister::stop_read_ahead() {
    // The object stays: a later take finds no job, so list reads for itself.
    if (ahead_) ahead_->stop();
}

void Lister::expect_dirs_below(const std::string& search_path) {
    if (!ahead_) return;
    // A form that folds case names a directory as the host may not spell
    // it: at the first such hint the listings' own order takes over again.
    const bool give_way = resolver_.name_rule().twins_hidden;
    if (std::optional<FoundDir> found = resolver_.find_dir(search_path)) ahead_->hint_root(found->host, give_way);
}

void Lister::expect_dirs(const std::vector<std::string>& relative) {
    if (ahead_) ahead_->hint(relative);
}

bool Lister::list(const std::string& dir, Listing& out) {
    out = Listing{};
    std::optional<FoundDir> found = resolver_.find_dir(dir);
    if (!found) return false;
    const std::string path = found->host;
    const NameRule& rule = resolver_.name_rule();
    if (!pseudo_) pseudo_ = read_pseudo_fs();
    // DOS lists no dot entries in a drive's root.
    const bool with_dots = !found->drive_root;
    Listing l;
    bool read_ahead = false;
    std::optional<ReadAhead::Taken> known = ahead_ ? ahead_->take(path) : std::nullopt;
    // Workers always ask for dot entries, so what they read of a drive's root does not fit and the
    // root is read here.
    if (known && known->listing && known->listing->with_dots == with_dots) {
        l = std::move(*known->listing);
        read_ahead = true;
    }
    if (!read_ahead) l = reader_.read(path, rule, *pseudo_, with_dots, listed_.seen_below(path));
    if (!l.opened) return false;
    if (!listed_.admit(path, l.identity)) return false;
    times_before_.show_in(l);
    hidden_ += l.hidden;
    if (l.whole && !l.pseudo && rule.twins_hidden) resolver_.keep_fold_index(path, std::move(l.index));
    if (ahead_ && !(known && known->queued_below) && !ahead_->hinted()) {
        std::vector<std::string> below;
        below.reserve(l.subdirs.size());
        for (const auto& sub : l.subdirs) below.push_back(sub.first);
        // The walk goes no deeper than its paths can name.
        const size_t longest =
            walk_path_limit_ ? resolver_.drives()[found->drive]->root.size() + walk_path_limit_ : SIZE_MAX;
        ahead_->listed(path, known ? std::optional<WalkKey>(known->key) : std::nullopt, std::move(below), longest);
    }
    for (auto& [sub, identity] : l.subdirs) listed_.saw_below(std::move(sub), identity);
    l.subdirs.clear();
    l.index.clear();
    // A listing that is not whole still reaches the caller, though the result is false.
    const bool whole = l.whole;
    out = std::move(l);
    return whole;
}

}  // namespace travo::host
