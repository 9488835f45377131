#include <cstdio>
#include <string>

#include "console/status_screen.h"
#include "platform/utf8_cells.h"

namespace travo {

void show_msg(RunState& rs, int slot, std::string_view text) {
    Platform& p = *rs.platform;
    if (slot >= 0 && slot < 14) {
        p.set_color(kSlots[slot].color);
        p.set_cursor(kSlots[slot].col, kSlots[slot].row);
    }
    if (!text.empty()) p.write_console(text);
}

void show_message(RunState& rs, int slot, std::string_view text) {
    std::string padded(text);
    if (padded.size() < kMessageWidth) padded.append(kMessageWidth - padded.size(), ' ');
    show_msg(rs, slot, padded);
}

void show_path(RunState& rs, int slot, std::string_view path) { show_msg(rs, slot, fit_cells(path, 32)); }

void show_count(RunState& rs, int slot, Count value) {
    // "%3d", without a formatted print for every entry of a tree.
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    unsigned long u = value < 0 ? 0 - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (value < 0) *--p = '-';
    while (end - p < 3) *--p = ' ';
    show_msg(rs, slot, std::string_view(p, static_cast<size_t>(end - p)));
}

}  // namespace travo
