#include "console/fatal.h"
#include "platform/platform.h"

#include "console/status_screen.h"
#include "platform/ascii.h"

namespace travo {

namespace {
void delete_working_files(Platform& platform, const RunAsked& asked, RunHeld& held) {
    auto remove = [&platform](const std::string& path) { platform.files().delete_file(path); };
    if (!held.work_master_path.empty() && !equal_fold(held.work_master_path, asked.master_path))
        remove(held.work_master_path);
    if ((asked.options & OPT_NO_OUTPUT) && !held.temp_output_name.empty()) remove(asked.output_path);
    // A master file cut short is worth nothing, and the old one is still in
    // its place: the new one goes. Its name is cleared once it is in place.
    if (!held.new_master_path.empty()) remove(held.new_master_path);
}
}  // namespace

void check_alloc(const void* pointer) {
    if (!pointer) throw failed(Message::NoMemory);
}

void close_master(RunHeld& held) {
    held.master_reader.reset();
    held.master_fp.reset();
}

void close_run(Platform& platform, const RunAsked& asked, RunHeld& held) {
    close_master(held);
    held.output_fp.reset();
    delete_working_files(platform, asked, held);
}

void end_failed_run(Platform& platform, const RunAsked& asked, RunHeld& held, const Failure& failure) {
    close_run(platform, asked, held);
    // The box shows the system's words in every form.
    show_message(platform, held, SLOT_ALERT, faithful_text(failure.message));
    platform.process().report_failure(failure);
    platform.console().tone();
    restore_screen(platform, asked, held);
}

}  // namespace travo
