#include "console/fatal.h"
#include "platform/platform.h"

#include "console/status_screen.h"
#include "base/ascii.h"

namespace travo {

namespace {
// A master file cut short is worth nothing, and the old one is still in
// its place: the new one goes, before anything that may fail.
void discard_new_master(RunState& rs) {
    if (rs.new_master_path.empty()) return;
    rs.master_reader.reset();
    rs.master_fp.reset();
    rs.platform->files().delete_file(rs.new_master_path);
}
}  // namespace

void fatal(RunState& rs, const Failure& failure) {
    discard_new_master(rs);
    // The box shows the system's words in every form.
    show_message(rs, SLOT_ALERT, faithful_text(failure.message));
    rs.platform->process().report_failure(failure);
    rs.platform->console().tone();
    restore_screen(rs);
    end_run(*rs.platform, 1);
}

void delete_working_files(RunState& rs) {
    Files& files = rs.platform->files();
    if (!rs.work_master_path.empty() && !equal_fold(rs.work_master_path, rs.master_path))
        files.delete_file(rs.work_master_path);
    if ((rs.options & OPT_NO_OUTPUT) && !rs.temp_output_name.empty()) files.delete_file(rs.output_path);
}

void fatal_cleanup(RunState& rs, const Failure& failure) {
    // A thread reading the master file ahead stops before the file closes.
    rs.master_reader.reset();
    rs.master_fp.reset();
    rs.output_fp.reset();
    delete_working_files(rs);
    fatal(rs, failure);
}

void check_alloc(RunState& rs, const void* pointer) {
    if (!pointer) fatal_cleanup(rs, Message::NoMemory);
}

}  // namespace travo
