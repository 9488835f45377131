#include "compare/compare.h"
#include "compare/report.h"
#include "console/status_screen.h"
#include "base/ascii.h"
#include "console/fatal.h"
#include "base/shade.h"
#include "base/text_format.h"
#include "tree/listing.h"

namespace travo {

namespace {
constexpr int64_t kPagedUpTo = 10240;

void close_report(RunState& rs) {
    if (!rs.output_fp->close()) fatal_cleanup(rs, "ERROR - Unable to write output file.");
    rs.output_fp.reset();
}
}  // namespace

void finish_compare(RunState& rs) {
    if ((rs.options & OPT_REMOVE) && rs.extras != 0) {
        if (!rs.master_whole) {
            // A master file cut short would delete everything recorded after the cut.
            write_report(rs, "\nExtras not removed: master file ended prematurely.\n");
        } else {
            rs.cur_list = rs.tree_root;
            show_message(rs, SLOT_NOTICE, "Removing extra files and directories...");
            write_report(rs, "\n");
            remove_extras(rs);
        }
    }
    write_summary(rs);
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
            rs.platform->read_key();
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
}  // namespace

void remove_extras(RunState& rs) {
    Platform& p = *rs.platform;
    for (FileNode* n = rs.cur_list->next; n; n = n->next) {
        show_path(rs, SLOT_DIR, n->dir_path);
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
            write_removal(rs, "Kept directory", path + " (claimed by two spellings)");
            continue;
        }
        if (!n->matched && descends(rs, n->attrib, n->name) && !rs.master_root.empty() &&
            rs.master_root.size() + relative.size() + 1 + 3 > rs.traits().path_limit) {
            // Written from a longer search path, the master file could not
            // record this directory: its content was never compared.
            write_removal(rs, "Kept directory", path + " (too deep for the master file's search path)");
            continue;
        }
        if (descends(rs, n->attrib, n->name)) {
            if (n->children) {
                LevelScope level(rs);
                rs.cur_list = n->children;
                remove_extras(rs);
            }
            show_path(rs, SLOT_DIR, n->dir_path);
            if (n->matched) continue;
            bool removed = !relative.empty() && p.remove_dir_beneath(rs.search_path, relative) == 0;
            write_removal(rs, removed ? "Removed directory" : "Unable to remove directory", path);
            continue;
        }
        if (n->matched || is_dot_name(n->name)) continue;
        // The report being written and the master file it comes from are
        // never removed, even where they lie in the tree as extras.
        const bool report = p.same_file(path, rs.output_path);
        if (report || p.same_file(path, rs.master_path)) {
            write_removal(rs, "Kept file", path + (report ? " (the report being written)" : " (the master file)"));
            continue;
        }
        bool removed = !relative.empty() && p.delete_file_beneath(rs.search_path, relative) == 0;
        write_removal(rs, removed ? "Removed file" : "Unable to remove file", path);
    }
}

void view_output(RunState& rs) {
    Platform& p = *rs.platform;
    p.set_window(1, 1, 80, 25);
    p.set_color(rs.saved_attr);
    p.clear_screen();
    std::string command = "TYPE " + command_operand(rs.output_path);
    // Measured on the open file: what the stream still holds is not counted.
    int64_t length = rs.output_fp->length();
    if (length <= kPagedUpTo) command += " | MORE";
    close_report(rs);
    p.run_command(command);
}

}  // namespace travo
