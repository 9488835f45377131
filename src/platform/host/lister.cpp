#include "platform/host/lister.h"

#include <fcntl.h>

#include <cstdint>

#include "platform/host/long_path.h"

namespace travo::host {

Lister::~Lister() { stop_read_ahead(); }

void Lister::start_read_ahead(int workers, size_t path_limit) {
    walk_path_limit_ = path_limit;
    if (!pseudo_) pseudo_ = read_pseudo_fs();
    ahead_ = std::make_unique<ReadAhead>(workers, resolver_.name_rule(), *pseudo_);
    ahead_->check_names_with(check_);
    ahead_->shade_names_with(shade_);
    if (ahead_->workers() == 0) ahead_.reset();
    // A wide directory the walk reads itself is looked at by the workers too.
    reader_.share_with(ahead_ ? ahead_->helpers() : nullptr);
}

void Lister::stop_read_ahead() {
    reader_.share_with(nullptr);
    if (ahead_) ahead_->stop();
}

void Lister::expect_dirs_below(const std::string& search_path) {
    if (!ahead_) return;
    // A form that folds case names a directory as the host may not spell
    // it: at the first such hint the listings' own order takes over again.
    const bool give_way = resolver_.name_rule().twins_hidden;
    if (std::optional<FoundDir> found = resolver_.find_dir(search_path)) ahead_->hint_root(found->host, give_way);
}

void Lister::check_names_with(bool (*check)(std::string_view)) {
    check_ = check;
    reader_.check_names_with(check);
    if (ahead_) ahead_->check_names_with(check);
}

void Lister::shade_names_with(bool (*shade)(std::string_view, std::string&)) {
    shade_ = shade;
    reader_.shade_names_with(shade);
    if (ahead_) ahead_->shade_names_with(shade);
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
    // Only the directories above this one stay held.
    auto below = [&](const std::string& above) {
        return path.size() > above.size() && path.compare(0, above.size(), above) == 0 &&
               (path[above.size()] == '/' || above == "/");
    };
    while (!above_.empty() && !below(above_.back().first)) above_.pop_back();
    const size_t name_at = path.rfind('/');
    const bool in_parent =
        !above_.empty() && name_at != std::string::npos && above_.back().first.size() == (name_at == 0 ? 1 : name_at);
    Listing l;
    bool read_ahead = false;
    std::optional<ReadAhead::Taken> known = ahead_ ? ahead_->take(path) : std::nullopt;
    std::shared_ptr<HeldDir> held;
    if (known && known->listing && known->listing->with_dots == with_dots) {
        l = std::move(*known->listing);
        held = std::move(known->held);
        read_ahead = true;
    }
    if (!read_ahead) {
        // A job the walk took from the queue to read itself: what it holds
        // open serves the jobs below it too.
        held = known && known->held && !known->listing ? std::move(known->held) : std::make_shared<HeldDir>();
        // A subdirectory its parent's listing showed, by its name there;
        // else by its path, which the user's path may lead through links.
        const bool listed_as_dir = listed_.seen_below(path);
        int fd = listed_as_dir && in_parent ? open_child(above_.back().second.get(), path) : -2;
        if (fd == -2) fd = open_path(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (listed_as_dir ? O_NOFOLLOW : 0));
        l = reader_.read_open(fd, path, rule, *pseudo_, with_dots, held.get());
    }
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
        ahead_->listed(path, known ? std::optional<WalkKey>(known->key) : std::nullopt, std::move(below), longest,
                       held);
    }
    // Held for the subdirectories the walk lists next; the deepest few
    // only, so a deep tree holds no more than a few descriptors here.
    if (!l.subdirs.empty() && held) {
        constexpr size_t kHeldMost = 8;
        if (above_.size() >= kHeldMost) above_[above_.size() - kHeldMost].second.reset();
        above_.emplace_back(path, std::move(held));
    }
    for (auto& [sub, identity] : l.subdirs) listed_.saw_below(std::move(sub), identity);
    l.subdirs.clear();
    l.index.clear();
    const bool whole = l.whole;
    out = std::move(l);
    return whole;
}

}  // namespace travo::host
