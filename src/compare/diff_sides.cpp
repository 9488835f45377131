#include "compare/diff_sides.h"

#include "base/shade.h"
#include "compare/compare.h"
#include "console/fatal.h"
#include "tree/listing.h"

namespace travo {

// The side in use stays the run's, closed with the run (close_run): a diff
// that failed still names the file it failed in when the run ends. The
// other side's reader goes before its stream, as the slot's order gives.
DiffSides::~DiffSides() = default;

void DiffSides::swap_in(Slot& s) {
    std::swap(held_.master_reader, s.reader);
    std::swap(held_.master_fp, s.fp);
    std::swap(asked_.master_path, s.path);
}

void DiffSides::use(Which w) {
    if (active_ == w) return;
    if (active_ >= 0) swap_in(slots_[active_]);
    swap_in(slots_[w]);
    active_ = w;
}

void DiffSides::name(Which w, std::string path) {
    use(w);
    asked_.master_path = std::move(path);
}

DiffCursor DiffCursor::stream(DiffSides& sides, DiffSides::Which w) {
    DiffCursor c(sides, w);
    sides.use(w);
    c.left_out_ = listing_left_out(sides.asked(), sides.held());
    return c;
}

DiffCursor DiffCursor::below(DiffEntry& e) {
    if (e.in_stream) {
        e.in_stream = false;
        return stream(*sides_, which_);
    }
    DiffCursor c(*sides_, which_);
    c.held_ = &e.below;
    c.left_out_ = e.left_out;
    return c;
}

bool DiffCursor::next(DiffEntry& e) {
    if (held_) {
        if (at_ >= held_->size()) return false;
        e = std::move((*held_)[at_++]);
        return true;
    }
    sides_->use(which_);
    bool at_marker = false;
    if (!next_listing_entry(sides_->asked(), sides_->held(), e.name, e.m, at_marker)) {
        if (!at_marker) throw failed(Message::ListEndedEarly);
        return false;
    }
    e.nests = descends(sides_->asked(), e.m.mode, e.name);
    e.in_stream = e.nests;
    e.left_out = false;
    e.below.clear();
    return true;
}

void DiffCursor::hold(DiffEntry& e, const std::string& dir) {
    if (!e.in_stream) return;
    DiffCursor c = below(e);
    e.left_out = c.left_out();
    DiffEntry child;
    while (c.next(child)) {
        if (child.nests) {
            std::string name = child.name;
            shade_to_blanks(name);
            // As deep as a compare would go, and no deeper.
            c.hold(child, enter_recorded_dir(sides_->asked(), sides_->held(), dir, name));
        }
        e.below.push_back(std::move(child));
    }
}

}  // namespace travo
