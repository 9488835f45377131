#include "console/fatal.h"
#include "platform/platform.h"

#include "console/status_screen.h"
#include "platform/ascii.h"

namespace travo {

namespace {
void delete_working_files(RunState& rs) {
    auto remove = [&rs](const std::string& path) { rs.platform->files().delete_file(path); };
    if (!rs.work_master_path.empty() && !equal_fold(rs.work_master_path, rs.master_path)) remove(rs.work_master_path);
    if ((rs.options & OPT_NO_OUTPUT) && !rs.temp_output_name.empty()) remove(rs.output_path);
    // A master file cut short is worth nothing, and the old one is still in
    // its place: the new one goes. Its name is cleared once it is in place.
    if (!rs.new_master_path.empty()) remove(rs.new_master_path);
}
}  // namespace

void check_alloc(RunState&, const void* pointer) {
    if (!pointer) throw failed(Message::NoMemory);
}

void close_master(RunState& rs) {
    rs.master_reader.reset();
    rs.master_fp.reset();
}

void close_run(RunState& rs) {
    close_master(rs);
    rs.output_fp.reset();
    delete_working_files(rs);
}

void end_failed_run(RunState& rs, const Failure& failure) {
    close_run(rs);
    // The box shows the system's words in every form.
    show_message(rs, SLOT_ALERT, faithful_text(failure.message));
    rs.platform->process().report_failure(failure);
    rs.platform->console().tone();
    restore_screen(rs);
}

}  // namespace travo
