#include "compare/diff_masters.h"

#include <cstdint>
#include <unordered_map>

#include "base/shade.h"
#include "compare/compare.h"
#include "compare/diff_properties.h"
#include "compare/report.h"
#include "console/status_screen.h"
#include "platform/ascii.h"
#include "platform/platform.h"

namespace travo {

namespace {
// The entries of one listing read past while their partner was sought, by
// name: a name pairs only with one of its own kind, file or directory.
class Waiting {
public:
    explicit Waiting(bool fold) : fold_(fold) {}
    void add(DiffEntry e) {
        by_name_.emplace(key(e.name), entries_.size());
        entries_.push_back(std::move(e));
        taken_.push_back(false);
    }
    // The waiting entry that `e` pairs with, taken; null when none does.
    // Of several, the one spelt as e is, then the first.
    DiffEntry* take(const DiffEntry& e) {
        if (entries_.empty()) return nullptr;
        auto [from, to] = by_name_.equal_range(key(e.name));
        size_t found = SIZE_MAX;
        for (auto it = from; it != to; ++it) {
            const size_t i = it->second;
            const DiffEntry& w = entries_[i];
            if (taken_[i] || (w.m.mode & ATTR_DIRECTORY) != (e.m.mode & ATTR_DIRECTORY)) continue;
            if (w.name == e.name) {
                found = i;
                break;
            }
            if (fold_ && equal_fold(w.name, e.name) && (found == SIZE_MAX || i < found)) found = i;
        }
        if (found == SIZE_MAX) return nullptr;
        taken_[found] = true;
        return &entries_[found];
    }
    template <class Visit>
    void each_left(Visit&& visit) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!taken_[i]) visit(entries_[i]);
    }

private:
    std::string key(const std::string& name) const {
        std::string k = name;
        if (fold_) make_upper(k);
        return k;
    }
    bool fold_;
    std::vector<DiffEntry> entries_;
    std::vector<bool> taken_;
    std::unordered_multimap<std::string, size_t> by_name_;
};

class DiffWalk {
public:
    explicit DiffWalk(RunState& rs) : rs_(rs), fold_(!rs.traits().case_sensitive) {}

    // Two listings of one directory; odir and ndir: its path as each file
    // spells it.
    void level(DiffCursor& o, DiffCursor& n, const std::string& odir, const std::string& ndir);

private:
    bool pairs(const DiffEntry& a, const DiffEntry& b) const {
        if ((a.m.mode & ATTR_DIRECTORY) != (b.m.mode & ATTR_DIRECTORY)) return false;
        return a.name == b.name || (fold_ && equal_fold(a.name, b.name));
    }
    Count pair(DiffEntry& a, DiffCursor& o, DiffEntry& b, DiffCursor& n, const std::string& odir,
               const std::string& ndir, Count changes);
    Count missing(DiffEntry& e, DiffCursor& from, const std::string& dir, Count changes);
    Count extra(DiffEntry& e, DiffCursor& from, const std::string& dir, Count changes);
    void pass(DiffEntry& e, DiffCursor& from);

    RunState& rs_;
    bool fold_;
};

// The later file's entry in the place of a compare's tree node.
FileNode node_of(const DiffEntry& e, const std::string& dir, std::string& name) {
    FileNode node;
    node.dir_path = dir.c_str();
    node.name = name.data();
    node.size = e.m.listed_size();
    node.date = e.m.date;
    node.time = e.m.time;
    node.attrib = e.m.mode;
    // The later file's own properties stand for the tree's.
    if (e.m.props.known) node.props = &e.m.props;
    if (e.m.has_link) node.link = e.m.link.c_str();
    return node;
}

std::string with_blanks(const std::string& shade_name) {
    std::string name = shade_name;
    shade_to_blanks(name);
    return name;
}

void DiffWalk::pass(DiffEntry& e, DiffCursor& from) {
    if (!e.nests) return;
    DiffCursor below = from.below(e);
    DiffEntry child;
    while (below.next(child)) pass(child, below);
}

Count DiffWalk::pair(DiffEntry& a, DiffCursor& o, DiffEntry& b, DiffCursor& n, const std::string& odir,
                     const std::string& ndir, Count changes) {
    const bool counts = entry_counts(rs_.asked, a.name.c_str());
    if (counts) show_count(*rs_.platform, rs_.held, SLOT_ITEMS, ++rs_.counts.items);
    const bool is_dir = a.m.mode & ATTR_DIRECTORY;
    std::string name = with_blanks(a.name), listed = with_blanks(b.name);
    if (same_properties(rs_.asked, rs_.held.master, a.m, b.m)) {
        if (counts) show_count(*rs_.platform, rs_.held, SLOT_MATCHES, ++rs_.counts.matches);
    } else {
        if (counts) {
            show_count(*rs_.platform, rs_.held, SLOT_MISCOMPARES, ++rs_.counts.miscompares);
            ++changes;
        }
        if (counts && (rs_.asked.options & (OPT_DATE | OPT_TIME)) && !(is_dir && (rs_.asked.options & OPT_EXCLUDE_DS)))
            note_time_difference(rs_.counts.time_shift, a.m.date, a.m.time, b.m.date, b.m.time);
        if (!is_dir || counts)
            write_mismatch(*rs_.platform, rs_.asked, rs_.held, odir, name, a.m, node_of(b, ndir, listed));
    }
    if (a.nests && b.nests) {
        DiffCursor ob = o.below(a), nb = n.below(b);
        level(ob, nb, enter_recorded_dir(rs_.asked, rs_.held, odir, name), ndir + listed + '\\');
        show_path(*rs_.platform, rs_.held, SLOT_DIR, odir);
        return changes;
    }
    // One nests where the other does not: only a damaged or hand-made
    // file records a directory so.
    if (a.nests) {
        const std::string child = enter_recorded_dir(rs_.asked, rs_.held, odir, name);
        DiffCursor below = o.below(a);
        DiffEntry e;
        while (below.next(e)) changes = missing(e, below, child, changes);
    }
    if (b.nests) {
        DiffCursor below = n.below(b);
        DiffEntry e;
        while (below.next(e)) changes = extra(e, below, ndir + listed + '\\', changes);
    }
    return changes;
}

Count DiffWalk::missing(DiffEntry& e, DiffCursor& from, const std::string& dir, Count changes) {
    const bool counts = entry_counts(rs_.asked, e.name.c_str());
    if (counts) {
        show_count(*rs_.platform, rs_.held, SLOT_ITEMS, ++rs_.counts.items);
        show_count(*rs_.platform, rs_.held, SLOT_MISSING, ++rs_.counts.missing);
        ++changes;
    }
    const std::string name = with_blanks(e.name);
    if (!(e.m.mode & ATTR_DIRECTORY) || counts) write_missing(*rs_.platform, rs_.asked, rs_.held, dir, name, e.m);
    if (e.nests) {
        const std::string child = enter_recorded_dir(rs_.asked, rs_.held, dir, name);
        DiffCursor below = from.below(e);
        DiffEntry c;
        while (below.next(c)) changes = missing(c, below, child, changes);
    }
    return changes;
}

Count DiffWalk::extra(DiffEntry& e, DiffCursor& from, const std::string& dir, Count changes) {
    const bool counts = entry_counts(rs_.asked, e.name.c_str());
    if (counts) {
        show_count(*rs_.platform, rs_.held, SLOT_ITEMS, ++rs_.counts.items);
        show_count(*rs_.platform, rs_.held, SLOT_EXTRAS, ++rs_.counts.extras);
        ++changes;
    }
    std::string name = with_blanks(e.name);
    if (!(e.m.mode & ATTR_DIRECTORY) || counts) write_extra(*rs_.platform, rs_.asked, rs_.held, node_of(e, dir, name));
    if (e.nests) {
        const std::string child = dir + name + '\\';
        DiffCursor below = from.below(e);
        // Unread by the later create: as a compare finds a directory it cannot read.
        if (below.left_out()) write_unreadable(rs_, child);
        DiffEntry c;
        while (below.next(c)) changes = extra(c, below, child, changes);
    }
    return changes;
}

void DiffWalk::level(DiffCursor& o, DiffCursor& n, const std::string& odir, const std::string& ndir) {
    show_path(*rs_.platform, rs_.held, SLOT_DIR, odir);
    // What a create could not read: unread by the earlier one, nothing is
    // recorded to compare with; by the later one, what the earlier
    // recorded is missing, as in a compare of a directory it cannot read.
    const bool unread = o.left_out() || n.left_out();
    if (unread) write_unreadable(rs_, o.left_out() ? odir : ndir);
    write_level_line(rs_.asked, rs_.held, odir);
    Count changes = 0;
    DiffEntry a, b;
    if (unread) {
        while (n.next(b)) pass(b, n);
        while (o.next(a)) changes = missing(a, o, odir, changes);
    } else {
        Waiting old_waiting(fold_), new_waiting(fold_);
        bool has_a = o.next(a), has_b = n.next(b);
        while (has_a || has_b) {
            if (has_a && has_b && pairs(a, b)) {
                changes = pair(a, o, b, n, odir, ndir, changes);
                has_a = o.next(a);
                has_b = n.next(b);
                continue;
            }
            if (has_b)
                if (DiffEntry* w = old_waiting.take(b)) {
                    changes = pair(*w, o, b, n, odir, ndir, changes);
                    has_b = n.next(b);
                    continue;
                }
            if (has_a)
                if (DiffEntry* w = new_waiting.take(a)) {
                    changes = pair(a, o, *w, n, odir, ndir, changes);
                    has_a = o.next(a);
                    continue;
                }
            if (!has_b) {
                changes = missing(a, o, odir, changes);
                has_a = o.next(a);
            } else if (!has_a) {
                changes = extra(b, n, ndir, changes);
                has_b = n.next(b);
            } else if (!a.in_stream) {
                // Waiting costs nothing where nothing of the file has to be
                // read past: a file, or a listing already held.
                old_waiting.add(std::move(a));
                has_a = o.next(a);
            } else {
                // Both are directories with listings in their files: the
                // later file's is held, as an added directory is likelier
                // than a removed one.
                n.hold(b, ndir + with_blanks(b.name) + '\\');
                new_waiting.add(std::move(b));
                has_b = n.next(b);
            }
        }
        old_waiting.each_left([&](DiffEntry& e) { changes = missing(e, o, odir, changes); });
        new_waiting.each_left([&](DiffEntry& e) { changes = extra(e, n, ndir, changes); });
    }
    if (changes != 0 || (rs_.asked.options & OPT_VERBOSE)) write_change_line(rs_.asked, rs_.held, odir, changes);
}
}  // namespace

void diff_listings(RunState& rs, DiffSides& sides) {
    DiffCursor o = DiffCursor::stream(sides, DiffSides::Old), n = DiffCursor::stream(sides, DiffSides::New);
    DiffWalk(rs).level(o, n, rs.asked.search_path, rs.asked.search_path);
    // Each root listing ended with its end marker; after it, comments only.
    sides.use(DiffSides::Old);
    check_master_end(rs.asked, rs.held);
    sides.use(DiffSides::New);
    check_master_end(rs.asked, rs.held);
}

}  // namespace travo
