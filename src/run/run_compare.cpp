#include "compare/compare.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "master/read_master.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "run/entry.h"
#include "run/fast_drive.h"
#include "run/paths.h"

namespace travo {

void run_compare(RunState& rs, bool no_output) {
    Files& files = rs.platform->files();
    rs.asked.fast_drive = choose_fast_drive(*rs.platform, rs.asked, upper_char(rs.asked.fast_drive));
    resolve_paths(*rs.platform, rs.asked, rs.held);
    open_master(*rs.platform, rs.asked, rs.held);
    name_output_file(*rs.platform, rs.asked, rs.held, no_output);
    show_message(*rs.platform, rs.held, SLOT_STATUS, "Creating file list...");
    rs.held.master_fp = files.open_text(rs.held.work_master_path, OpenMode::Read);
    // A copy that failed leaves no working file behind either.
    if (!rs.held.master_fp) throw failed(Message::UnableToOpenTemp);
    rs.held.master.size = rs.held.master_fp->length();
    read_master_header(rs.asked, rs.held);
    read_master_form(*rs.platform, rs.asked, rs.held);
    if (rs.asked.options & OPT_ANY_LIST) read_pattern_lines(rs.asked, rs.held);
    read_master_origin(rs.asked, rs.held);
    rs.asked.prop_checks = rs.platform->process().property_checks();
    if (rs.held.master.digest == DigestKind::None) rs.asked.prop_checks &= ~CHECK_CONTENT;
    // The listings are parsed ahead while the walk compares.
    start_master_feed(*rs.platform, rs.asked, rs.held);
    rs.held.output_fp = files.open_text(rs.asked.output_path, OpenMode::Write);
    if (!rs.held.output_fp) throw failed(Message::UnableToOpenOutput);
    // As small as a DOS stream's buffer, so the length measured before the
    // report is shown is as close to the whole as there.
    rs.held.output_fp->set_buffer_size(512);
    show_message(*rs.platform, rs.held, SLOT_STATUS,
                 (rs.asked.options & OPT_SUBTREE) ? "Comparing all subdirectories..."
                                                  : "Comparing master file with file list...");
    write_report_header(*rs.platform, rs.asked, rs.held);
    compare_dir(rs, rs.asked.search_path, rs.asked.search_path, rs.held.tree_root);
    restore_screen(*rs.platform, rs.asked, rs.held);
}

}  // namespace travo
