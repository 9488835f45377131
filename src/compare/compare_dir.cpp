#include "compare/compare.h"

#include <cstring>

#include "base/master_format.h"
#include "base/shade.h"
#include "compare/kept_listing.h"
#include "compare/level_index.h"
#include "compare/report.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "master/read_master.h"
#include "platform/ascii.h"
#include "tree/list_level.h"
#include "tree/listing.h"

namespace travo {

uint16_t merge_mode(uint16_t node_attrib, uint16_t master_mode) {
    if (node_attrib != master_mode && (node_attrib & ATTR_DIRECTORY) == (master_mode & ATTR_DIRECTORY))
        return node_attrib;
    return master_mode;
}

int same_kind(uint16_t node_attrib, uint16_t master_mode) {
    return node_attrib == master_mode || (node_attrib & ATTR_DIRECTORY) == (master_mode & ATTR_DIRECTORY);
}

bool entry_counts(const RunAsked& asked, const char* name) {
    return !((asked.options & OPT_NO_DOTS) && (std::string_view(name) == "." || std::string_view(name) == ".."));
}

bool is_working_file(Platform& platform, const RunAsked& asked, RunHeld& held, const FileNode& node) {
    // By identity, not the name alone: a file called AA.AAA elsewhere in the
    // tree is an extra like any other, and the fast drive's root may itself
    // lie in the tree under another path.
    auto is = [&](const std::string& temp_name, const std::string& path) {
        if (temp_name.empty() || (node.attrib & ATTR_DIRECTORY) || !equal_fold(node.name, temp_name)) return false;
        std::string name = node.name;
        shade_to_blanks(name);
        const std::string here = std::string(node.dir_path) + name;
        return equal_fold(here, path) || platform.files().same_file(here, path);
    };
    return is(held.temp_master_name, held.work_master_path) ||
           ((asked.options & OPT_NO_OUTPUT) && is(held.temp_output_name, asked.output_path));
}

namespace {
// A directory `below` characters under the search path, with its backslash.
bool could_be_written(const RunAsked& asked, size_t below) {
    return below + std::strlen("C:\\*.*") <= asked.traits().path_limit;
}

// Reads the listing just entered to its end, nested listings included, and
// ends the run with a structure error where it nests deeper than any search
// path could have been written from.
void check_recorded_depth(const RunAsked& asked, RunHeld& held, size_t below) {
    std::string name;
    MasterEntry m;
    bool at_marker = false;
    while (next_listing_entry(asked, held, name, m, at_marker)) {
        if (!(m.mode & ATTR_DIRECTORY) || is_dot_name(name)) continue;
        const size_t deeper = below + name.size() + 1;
        if (!could_be_written(asked, deeper)) throw failed(Message::MasterStructure);
        check_recorded_depth(asked, held, deeper);
    }
}
}  // namespace

std::string enter_recorded_dir(const RunAsked& asked, RunHeld& held, const std::string& dir, const std::string& name) {
    std::string child = dir + name + '\\';
    // The writer descends only while a directory's search pattern (its path
    // and "*.*") fits a path field. Below the shortest search path, a drive's
    // root, no file it wrote nests deeper: one that does is damaged, and would
    // otherwise nest without bound. Within that, a path that outgrows the
    // field under this search path was recorded from a shorter one.
    const size_t below = child.size() - asked.search_path.size();
    if (!could_be_written(asked, below)) throw failed(Message::MasterStructure);
    if (child.size() + std::strlen("*.*") > asked.traits().path_limit) {
        // Which failure it is, the rest of this listing tells.
        check_recorded_depth(asked, held, below);
        throw failed(Message::PathTooLong);
    }
    return child;
}

unsigned property_differences(const RunAsked& asked, const MasterFacts& master, const MasterEntry& m,
                              const FileNode& n) {
    if (!m.props.known || !n.props) return 0;
    unsigned checks = asked.prop_checks;
    if ((m.mode & ATTR_DIRECTORY) && (asked.options & OPT_EXCLUDE_DS)) checks &= ~CHECK_TIME;
    return prop_differences(m.props, m.link, m.has_link, *n.props, n.link ? n.link : "", checks, master.time_step_ns,
                            m.listed_size(), n.size);
}

namespace {
bool is_recorded_own_file(Platform& platform, const RunAsked& asked, RunHeld& held, const std::string& dir,
                          const std::string& shade_name) {
    // Told by its spelling alone, which the shade form keeps the length of:
    // most names are asked nothing more.
    if (!may_spell_own_file(asked, held, shade_name.size())) return false;
    std::string name = shade_name;
    shade_to_blanks(name);
    return is_own_file(platform, asked, held, dir, name);
}

bool passes_match(const RunAsked& asked, const MasterFacts& master, const MasterEntry& m, const FileNode& n) {
    if (m.props.known && n.props) return property_differences(asked, master, m, n) == 0;
    OptionFlags o = asked.options;
    int64_t size = (o & OPT_SIZE) ? m.listed_size() : n.size;
    int32_t date = (o & OPT_DATE) ? m.date : n.date;
    int32_t time = (o & OPT_TIME) ? m.time : n.time;
    uint16_t mode = (o & OPT_MODE) ? m.mode : merge_mode(n.attrib, m.mode);
    if ((mode & ATTR_DIRECTORY) && (o & OPT_EXCLUDE_DS)) {
        date = n.date;
        time = n.time;
    }
    return n.size == size && n.date == date && n.time == time && n.attrib == mode;
}

// Into a nested level: the name with its blanks, and the node it pairs with.
void descend(RunState& rs, const std::string& dir, const std::string& name, FileNode* node) {
    const std::string child = enter_recorded_dir(rs.asked, rs.held, dir, name);
    if (!node->nests) {
        // Recorded as nested where the tree is not listed below.
        show_path(*rs.platform, rs.held, SLOT_DIR, child);
        throw failed(Message::ListEndedEarly);
    }
    std::string listed = node->name;
    shade_to_blanks(listed);
    compare_dir(rs, child, node->dir_path + listed + '\\', node->children);
    show_path(*rs.platform, rs.held, SLOT_DIR, dir);
}
}  // namespace

bool keeps_listings(const RunAsked& asked) { return asked.options & OPT_REMOVE; }

void compare_dir(RunState& rs, const std::string& dir, const std::string& listed, FileNode*& kept) {
    show_path(*rs.platform, rs.held, SLOT_DIR, dir);
    // What this level and those below it take is given back when it is done.
    const Arena::Mark level_start = rs.held.arena.mark();
    // A directory the create could not read has nothing recorded: what it
    // holds now is not checked, neither extra nor removed, as if unread.
    FileNode* head = listing_left_out(rs.asked, rs.held) ? unread_level(rs.held.arena)
                                                         : list_level(*rs.platform, rs.asked, rs.held, listed);
    if (head->unread) write_unreadable(rs, dir);
    write_level_line(rs.asked, rs.held, dir);
    Count changes = 0;
    LevelIndex index(head, rs.traits().case_sensitive);
    std::string name;
    MasterEntry m;
    bool at_marker = false;
    const bool top = equal_fold(dir, rs.asked.search_path);
    std::string marker_rest;
    while (next_listing_entry(rs.asked, rs.held, name, m, at_marker, top ? &marker_rest : nullptr)) {
        // A file that recorded the run's own master file or report, as older
        // files may, is neither missing nor compared: the tree leaves it out.
        if (!(m.mode & ATTR_DIRECTORY) && is_recorded_own_file(*rs.platform, rs.asked, rs.held, dir, name)) continue;
        const bool counts = entry_counts(rs.asked, name.c_str());
        if (counts) show_count(*rs.platform, rs.held, SLOT_ITEMS, ++rs.counts.items);
        bool matched = false;
        FileNode* node = index.find(name.c_str(), [&](const FileNode* n) {
            matched = passes_match(rs.asked, rs.held.master, m, *n);
            return matched || same_kind(n->attrib, m.mode);
        });
        const bool is_dir = m.mode & ATTR_DIRECTORY;
        const bool nested = descends(rs.asked, m.mode, name);
        const uint16_t mark = node && std::strcmp(node->name, name.c_str()) == 0 ? MATCHED : MATCHED | MATCHED_BY_CASE;
        if (node && matched) {
            node->matched = mark;
            if (counts) show_count(*rs.platform, rs.held, SLOT_MATCHES, ++rs.counts.matches);
            if (nested) {
                shade_to_blanks(name);
                descend(rs, dir, name, node);
            }
        } else if (node) {
            node->matched = mark;
            if (counts) {
                show_count(*rs.platform, rs.held, SLOT_MISCOMPARES, ++rs.counts.miscompares);
                ++changes;
            }
            // The node keeps its name as listed: an entry of another spelling
            // may still come and must find it as it is.
            shade_to_blanks(name);
            const bool own_props = m.props.known && node->props;
            if (counts && (own_props ? (property_differences(rs.asked, rs.held.master, m, *node) & CHECK_TIME) != 0
                                     : (rs.asked.options & (OPT_DATE | OPT_TIME)) &&
                                           !(is_dir && (rs.asked.options & OPT_EXCLUDE_DS))))
                note_time_difference(rs.counts.time_shift, m.date, m.time, node->date, node->time);
            if (!is_dir || counts) write_mismatch(*rs.platform, rs.asked, rs.held, dir, name, m, *node);
            if (nested) descend(rs, dir, name, node);
        } else {
            if (counts) {
                show_count(*rs.platform, rs.held, SLOT_MISSING, ++rs.counts.missing);
                ++changes;
            }
            shade_to_blanks(name);
            if (!is_dir || counts) write_missing(*rs.platform, rs.asked, rs.held, dir, name, m);
            // Present, but hidden by a name equal to it but for case that
            // came since: the report can only call it missing; the user is
            // told why.
            if (counts && rs.platform->files().hidden_by_case_twin(dir + name))
                rs.platform->process().tell_user_about(dir + name,
                                                       ": reported missing, hidden by a name equal but for case");
            if (nested) changes = report_missing_subtree(rs, enter_recorded_dir(rs.asked, rs.held, dir, name), changes);
        }
    }
    if (at_marker && top) {
        // Whatever follows the root end marker means the nesting is damaged.
        check_master_end(rs.asked, rs.held);
        rs.held.master.whole = true;
        if (std::string root = end_marker_dir(marker_rest); !root.empty()) rs.held.master.root = std::move(root);
    } else if (top) {
        check_master_cut(rs.asked);
    }
    LevelIndex::unlink_matched_files(head);
    changes = report_extras(rs, dir, head, changes);
    if (changes != 0 || (rs.asked.options & OPT_VERBOSE)) write_change_line(rs.asked, rs.held, dir, changes);
    kept = keeps_listings(rs.asked) ? keep_listing(rs.held.kept_arena, head, false) : nullptr;
    rs.held.arena.release(level_start);
    if (top) finish_compare(rs);
}

}  // namespace travo
