#include "compare/compare.h"
#include "compare/report.h"
#include "console/status_screen.h"
#include "base/ascii.h"
#include "console/fatal.h"
#include "base/shade.h"
#include "base/text_format.h"
#include "tree/listing.h"

#include <optional>

namespace travo {

namespace {
constexpr int64_t kPagedUpTo = 10240;

void close_report(RunState& rs) {
    if (!rs.output_fp->close()) fatal_cleanup(rs, "ERROR - Unable to write output file.");
    rs.output_fp.reset();
}
}  // namespace

namespace {
// What the report alone does not tell: directories that could not be read,
// and a master file that every time mismatch says was written under
// another time zone.
void tell_unchecked(RunState& rs) {
    Process& p = rs.platform->process();
    if (rs.unreadable > 0)
        p.tell_user(format_text("%ld director%s could not be read: what the master file records there is reported "
                                "missing, and nothing there was checked",
                                rs.unreadable, rs.unreadable == 1 ? "y" : "ies"));
    const int h = common_time_shift(rs.time_shift);
    if (h == 0) return;
    const int n = h < 0 ? -h : h;
    p.tell_user(format_text("every time that differs is %d hour%s %s than the master file's: it was likely written "
                            "under another time zone (UTC offset %+d hour%s from this one)",
                            n, n == 1 ? "" : "s", h > 0 ? "later" : "earlier", -h, n == 1 ? "" : "s"));
}

// How many extras the removal would try, and whether the user's limit lets it.
bool within_limit(RunState& rs, std::optional<long> limit) {
    if (!limit || *limit == 0) return true;
    Count would = 0;
    remove_extras(rs, rs.tree_root, RemovalPass::Count, &would);
    if (would <= *limit) return true;
    write_report(rs, format_text("\nExtras not removed: more than %ld extras.\n", *limit));
    rs.platform->process().tell_user(format_text("option R removed nothing: %ld extras would go, more than %s", would,
                                                 rs.platform->process().removal_limit_text(*limit).c_str()));
    return false;
}
}  // namespace

void finish_compare(RunState& rs) {
    if ((rs.options & OPT_REMOVE) && rs.extras != 0) {
        const std::optional<long> limit = rs.platform->process().removal_limit();
        if (!rs.master_whole) {
            // A master file cut short would delete everything recorded after the cut.
            write_report(rs, "\nExtras not removed: master file ended prematurely.\n");
        } else if (removal_allowed(rs) && within_limit(rs, limit)) {
            const RemovalPass pass = limit && *limit == 0 ? RemovalPass::DryRun : RemovalPass::Remove;
            // What was there, unchanged, when the master file was written
            // was left out of it by a rule, not added since.
            rs.platform->files().keep_entries_older_than(rs.master_path);
            show_message(rs, SLOT_NOTICE, pass == RemovalPass::DryRun ? "Listing extra files and directories..."
                                                                      : "Removing extra files and directories...");
            write_report(rs, "\n");
            // What the report holds so far is in the file before anything goes.
            if (!rs.output_fp->sync()) fatal_cleanup(rs, "ERROR - Unable to write output file.");
            remove_extras(rs, rs.tree_root, pass);
            if (pass == RemovalPass::DryRun)
                rs.platform->process().tell_user(rs.platform->process().removal_limit_text(0) +
                                                 ": nothing removed; the report lists what would go");
        }
    }
    write_summary(rs);
    tell_unchecked(rs);
    rs.master_fp.reset();
    if (rs.items == rs.matches) {
        show_message(rs, SLOT_STATUS, "Compare completed, no changes found.");
        close_report(rs);
        rs.exit_status = 0;
    } else {
        rs.exit_status = 2;
        if (rs.options & OPT_BATCH) {
            show_message(rs, SLOT_ALERT, "Compare completed, changes found.");
            close_report(rs);
        } else {
            show_message(rs, SLOT_ALERT, "Compare completed, hit a key for changes. ");
            rs.platform->console().read_key();
            view_output(rs);
        }
    }
    delete_working_files(rs);
}

namespace {
// The path of a node below the search path; empty for a node that does not
// lie below it, which is never removed.
std::string relative_to_search_path(const RunState& rs, const std::string& path) {
    if (path.size() <= rs.search_path.size() || path.compare(0, rs.search_path.size(), rs.search_path) != 0)
        return std::string();
    return path.substr(rs.search_path.size());
}

const char* const kPredates = " (there before the master file was written)";

void write_outcome(RunState& rs, Removal r, bool directory, const std::string& path) {
    switch (r) {
    case Removal::Removed:
        write_removal(rs, RecordKind::Removed, directory, directory ? "Removed directory" : "Removed file", path);
        break;
    case Removal::InUse:
        write_removal(rs, RecordKind::Kept, directory, "Kept file", path, " (in use by another run)");
        break;
    case Removal::Predates:
        write_removal(rs, RecordKind::Kept, directory, directory ? "Kept directory" : "Kept file", path, kPredates);
        break;
    case Removal::Failed:
    case Removal::Changed:
        write_removal(rs, RecordKind::Unable, directory,
                      directory ? "Unable to remove directory" : "Unable to remove file", path);
        break;
    }
}

// Whether the extra file is the run's report or master file, by any name, or
// another copy of the master file: comparing with a copy never deletes the
// original kept in the tree.
const char* run_file_kept(RunState& rs, const FileNode& n, const std::string& path) {
    Files& p = rs.platform->files();
    if (p.same_file(path, rs.output_path)) return " (the report being written)";
    if (p.same_file(path, rs.master_path)) return " (the master file)";
    if (n.size == rs.master_size && p.same_bytes(path, rs.master_path)) return " (the master file)";
    return nullptr;
}
}  // namespace

void remove_extras(RunState& rs, FileNode* head, RemovalPass pass, Count* would) {
    Files& p = rs.platform->files();
    const bool act = pass == RemovalPass::Remove;
    const bool tell = pass != RemovalPass::Count;
    for (FileNode* n = head->next; n; n = n->next) {
        if (tell) show_path(rs, SLOT_DIR, n->dir_path);
        if (is_working_file(rs, *n)) continue;
        // Names of paired nodes are still in shade form: blanks for display.
        std::string name = n->name;
        shade_to_blanks(name);
        std::string path = n->dir_path + name;
        // Every removal is confined to the search path by the platform.
        std::string relative = relative_to_search_path(rs, path);
        if (n->matched & MATCH_CONTESTED) {
            // Two entries claimed this directory by two spellings: what lies
            // below it cannot be told to be extra.
            if (tell) write_removal(rs, RecordKind::Kept, true, "Kept directory", path, " (claimed by two spellings)");
            continue;
        }
        if (!n->matched && descends(rs, n->attrib, n->name) && !rs.master_root.empty() &&
            rs.master_root.size() + relative.size() + 1 + 3 > rs.traits().path_limit) {
            // Written from a longer search path, the master file could not
            // record this directory: its content was never compared.
            if (tell)
                write_removal(rs, RecordKind::Kept, true, "Kept directory", path,
                              " (too deep for the master file's search path)");
            continue;
        }
        if (descends(rs, n->attrib, n->name)) {
            if (n->children) remove_extras(rs, n->children, pass, would);
            if (tell) show_path(rs, SLOT_DIR, n->dir_path);
            if (n->matched) continue;
            if (would) ++*would;
            if (pass == RemovalPass::DryRun)
                write_removal(rs, RecordKind::WouldRemove, true, "Would remove directory", path);
            if (!act) continue;
            make_room_for_removal(rs, path);
            write_outcome(rs, relative.empty() ? Removal::Failed : p.remove_dir_beneath(rs.search_path, relative),
                          true, path);
            continue;
        }
        if (n->matched || is_dot_name(n->name)) continue;
        // The report being written and the master file it comes from are
        // never removed, even where they lie in the tree as extras.
        if (const char* why = run_file_kept(rs, *n, path)) {
            if (tell) write_removal(rs, RecordKind::Kept, false, "Kept file", path, why);
            continue;
        }
        if (would) ++*would;
        if (pass == RemovalPass::DryRun) write_removal(rs, RecordKind::WouldRemove, false, "Would remove file", path);
        if (!act) continue;
        make_room_for_removal(rs, path);
        const ListedFile seen{n->id, n->size, n->date, n->time};
        write_outcome(rs, relative.empty() ? Removal::Failed : p.delete_file_beneath(rs.search_path, relative, seen),
                      false, path);
    }
}

void view_output(RunState& rs) {
    Platform& p = *rs.platform;
    p.console().set_window(1, 1, 80, 25);
    p.console().set_color(rs.saved_attr);
    p.console().clear_screen();
    std::string command = "TYPE " + command_operand(rs.output_path);
    // Measured on the open file: what the stream still holds is not counted.
    int64_t length = rs.output_fp->length();
    if (length <= kPagedUpTo) command += " | MORE";
    close_report(rs);
    p.process().run_command(command);
}

}  // namespace travo
