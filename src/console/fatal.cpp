#include "console/fatal.h"
#include "platform/platform.h"

#include "console/status_screen.h"
#include "base/ascii.h"

namespace travo {

void fatal(RunState& rs, std::string_view message) {
    show_message(rs, SLOT_ALERT, message);
    rs.platform->report_failure(message);
    rs.platform->tone();
    restore_screen(rs);
    end_run(*rs.platform, 1);
}

void delete_working_files(RunState& rs) {
    Platform& p = *rs.platform;
    if (!rs.work_master_path.empty() && !equal_fold(rs.work_master_path, rs.master_path))
        p.delete_file(rs.work_master_path);
    if ((rs.options & OPT_NO_OUTPUT) && !rs.temp_output_name.empty()) p.delete_file(rs.output_path);
}

void fatal_cleanup(RunState& rs, std::string_view message) {
    rs.master_fp.reset();
    rs.output_fp.reset();
    delete_working_files(rs);
    fatal(rs, message);
}

void check_alloc(RunState& rs, const void* pointer) {
    if (!pointer) fatal_cleanup(rs, kNoMemory);
}

}  // namespace travo
