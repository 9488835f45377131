#include "console/fatal.h"
#include "platform/platform.h"

#include "console/status_screen.h"
#include "platform/ascii.h"

namespace travo {

namespace {
void delete_working_files(RunState& rs) {
    auto remove = [&rs](const std::string& path) { rs.platform->files().delete_file(path); };
    if (!rs.held.work_master_path.empty() && !equal_fold(rs.held.work_master_path, rs.asked.master_path))
        remove(rs.held.work_master_path);
    if ((rs.asked.options & OPT_NO_OUTPUT) && !rs.held.temp_output_name.empty()) remove(rs.asked.output_path);
    // A master file cut short is worth nothing, and the old one is still in
    // its place: the new one goes. Its name is cleared once it is in place.
    if (!rs.held.new_master_path.empty()) remove(rs.held.new_master_path);
}
}  // namespace

void check_alloc(const void* pointer) {
    if (!pointer) throw failed(Message::NoMemory);
}

void close_master(RunState& rs) {
    rs.held.master_reader.reset();
    rs.held.master_fp.reset();
}

void close_run(RunState& rs) {
    close_master(rs);
    rs.held.output_fp.reset();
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
