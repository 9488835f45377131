#include "console/status_screen.h"
#include "platform/platform.h"

namespace travo {

// The screen only: what the run holds open is closed by close_run.
void restore_screen(Platform& platform, const RunAsked& asked, RunHeld& held) {
    Platform& p = platform;
    flush_status(platform, held);
    p.files().select_drive(asked.start_drive);
    p.files().change_dir(asked.start_dir);
    p.console().set_window(1, 1, 80, 25);
    p.console().set_cursor(1, 23);
    p.console().set_color(held.saved_attr);
}

}  // namespace travo
