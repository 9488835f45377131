#include "run/create_master.h"

#include "base/form_line.h"
#include "base/origin_line.h"
#include "base/pattern_lists.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "master/write_master.h"
#include "platform/platform.h"
#include "run/paths.h"

namespace travo {

namespace {
std::string header_line(OptionFlags o) {
    std::string h = (o & OPT_SUBTREE) ? "!SUBTREE" : "!NOTREE";
    for (const PatternList& l : kPatternLists)
        if (o & l.option) h += std::string{'.', l.letter};
    return h + "!\n";
}

// Where the tree is: a compare that would remove extras from another tree
// is told by it. The system's own readers skip the line as a comment.
void write_origin_line(RunState& rs, const UtcTime& started) {
    const std::optional<TreeOrigin> tree = rs.platform->files().tree_origin(rs.search_path);
    if (!tree) fatal(rs, "ERROR - Invalid search path.");
    MasterOrigin o;
    o.present = true;
    o.path = tree->path;
    o.device = tree->device;
    o.inode = tree->inode;
    o.made_sec = started.sec;
    o.made_nsec = started.nsec;
    rs.master_fp->write(origin_line(o));
}
}  // namespace

void create_master(RunState& rs) {
    Files& files = rs.platform->files();
    Process& process = rs.platform->process();
    // Before the walk: an entry changed while it runs is later than this.
    const UtcTime started = process.records_origin() ? process.utc_now() : UtcTime{};
    show_msg(rs, SLOT_INCLUDE, yes_no(rs.options & OPT_INCLUDE));
    show_msg(rs, SLOT_EXCLUDE, yes_no(rs.options & (OPT_EXCLUDE | OPT_EXCLUDE_DIRS)));
    resolve_paths(rs);
    // N asks whether the file is there, not whether it can be read: one that
    // cannot be read is not overwritten either.
    if ((rs.options & OPT_NO_UPDATE) && files.file_exists(rs.master_path)) {
        show_message(rs, SLOT_STATUS, "Master file already exists.");
        rs.exit_status = 4;
    } else {
        // Written beside the old master file, which stays as it is until the
        // new one is whole (write_dir_entries puts it in place).
        if (auto fresh = files.reserve_replacement(rs.master_path)) {
            rs.new_master_path = *fresh;
            rs.master_fp = files.open_text(rs.new_master_path, OpenMode::Write);
        }
        if (!rs.master_fp) fatal(rs, "ERROR - Unable to create master file.");
        show_message(rs, SLOT_STATUS, "Creating/updating master file...");
        rs.master_fp->write(header_line(rs.options));
        if (const char* form = rs.traits().master_form) rs.master_fp->write(form_line(form));
        if (rs.options & OPT_ANY_LIST) write_pattern_lines(rs);
        if (process.records_origin()) write_origin_line(rs, started);
        write_dir_entries(rs, rs.search_path);
        rs.exit_status = 3;
    }
    restore_screen(rs);
    end_run(*rs.platform, rs.exit_status);
}

}  // namespace travo
