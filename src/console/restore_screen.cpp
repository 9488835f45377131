#include "platform/platform.h"
#include "console/status_screen.h"

namespace travo {

void restore_screen(RunState& rs) {
    Platform& p = *rs.platform;
    flush_status(rs);
    rs.master_reader.reset();
    rs.master_fp.reset();
    rs.output_fp.reset();
    p.select_drive(rs.start_drive);
    p.change_dir(rs.start_dir);
    p.set_window(1, 1, 80, 25);
    p.set_cursor(1, 23);
    p.set_color(rs.saved_attr);
}

}  // namespace travo
