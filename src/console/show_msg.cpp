#include <string>

#include "platform/platform.h"
#include "console/status_screen.h"
#include "base/text_format.h"
#include "base/utf8_cells.h"

namespace travo {

void show_msg(RunState& rs, int slot, std::string_view text) {
    Console& console = rs.platform->console();
    if (slot >= 0 && slot < 14) {
        console.set_color(kSlots[slot].color);
        console.set_cursor(kSlots[slot].col, kSlots[slot].row);
    }
    if (!text.empty()) console.write_console(text);
}

void show_message(RunState& rs, int slot, std::string_view text) {
    std::string padded(text);
    if (padded.size() < kMessageWidth) padded.append(kMessageWidth - padded.size(), ' ');
    show_msg(rs, slot, padded);
}

void show_path(RunState& rs, int slot, std::string_view path) { show_msg(rs, slot, fit_cells(path, 32)); }

void show_count(RunState& rs, int slot, Count value) {
    std::string text;
    append_number(text, value, 3, ' ');  // "%3d"
    show_msg(rs, slot, text);
}

}  // namespace travo
