// The framed status box and every write into it.
#pragma once

#include <string_view>

#include "base/run_state.h"
#include "console/slots.h"
#include "console/version.h"

namespace travo {

void draw_status_box(Platform& platform, const RunAsked& asked, RunHeld& held);
void show_create_labels(Platform& platform, RunHeld& held);
void show_compare_labels(Platform& platform);
void show_msg(Platform& platform, RunHeld& held, int slot, std::string_view text);
// A message of the message line, filled with blanks to its width.
void show_message(Platform& platform, RunHeld& held, int slot, std::string_view text);
// A path in its slot, cut or filled to 32 cells.
void show_path(Platform& platform, RunHeld& held, int slot, std::string_view path);
// A counter in its slot, "%3d".
void show_count(Platform& platform, RunHeld& held, int slot, Count value);
// Draws the counters and the path that wait to be shown; every other write
// to the screen does so first.
void flush_status(Platform& platform, RunHeld& held);
// The drive, the directory and the screen as the run found them.
void restore_screen(Platform& platform, const RunAsked& asked, RunHeld& held);

}  // namespace travo
