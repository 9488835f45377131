#include <string>

#include "base/text_format.h"
#include "console/status_screen.h"
#include "platform/platform.h"
#include "platform/utf8_cells.h"

namespace travo {

namespace {
constexpr int64_t kRedrawMs = 50;
// The clock is read once in so many values: reading it costs more than
// keeping a value.
constexpr unsigned kClockEvery = 64;
// Each slot's counter waits in the box's pending set.
static_assert(kSlotCount <= static_cast<int>(sizeof BoxPending::counts / sizeof BoxPending::counts[0]));

void draw(Platform& platform, int slot, std::string_view text) {
    Console& console = platform.console();
    if (slot >= 0 && slot < kSlotCount) {
        console.set_color(kSlots[slot].color);
        console.set_cursor(kSlots[slot].col, kSlots[slot].row);
    }
    if (!text.empty()) console.write_console(text);
}

void draw_count(Platform& platform, int slot, Count value) {
    std::string text;
    append_number(text, value, 3, ' ');  // "%3d"
    draw(platform, slot, text);
}

// Whether the values kept are to be drawn now; false also where there is no
// clock, as every value is then drawn at once.
bool paced(Platform& platform, RunHeld& held) {
    BoxPending& b = held.box;
    if (b.clock == 0) b.clock = platform.console().monotonic_ms() < 0 ? -1 : 1;
    return b.clock > 0;
}

bool redraw_due(Platform& platform, RunHeld& held) {
    BoxPending& b = held.box;
    if (++b.calls % kClockEvery != 0) return false;
    const int64_t now = platform.console().monotonic_ms();
    if (now - b.drawn_ms < kRedrawMs) return false;
    b.drawn_ms = now;
    return true;
}
}  // namespace

void flush_status(Platform& platform, RunHeld& held) {
    BoxPending& b = held.box;
    // Each value leaves the pending set before it is drawn: a break that
    // ends the run while one is drawn flushes only the rest.
    if (b.path) {
        b.path = false;
        draw(platform, SLOT_DIR, fit_cells(held.walk_dir, 32));
    }
    while (b.slots) {
        const int slot = __builtin_ctz(b.slots);
        b.slots = static_cast<BoxPending::SlotBits>(b.slots & (b.slots - 1));
        draw_count(platform, slot, b.counts[slot]);
    }
}

void show_msg(Platform& platform, RunHeld& held, int slot, std::string_view text) {
    flush_status(platform, held);
    draw(platform, slot, text);
}

void show_message(Platform& platform, RunHeld& held, int slot, std::string_view text) {
    std::string padded(text);
    if (padded.size() < kMessageWidth) padded.append(kMessageWidth - padded.size(), ' ');
    show_msg(platform, held, slot, padded);
}

void show_path(Platform& platform, RunHeld& held, int slot, std::string_view path) {
    if (slot == SLOT_DIR) held.walk_dir.assign(path);
    if (slot != SLOT_DIR || !paced(platform, held)) {
        show_msg(platform, held, slot, fit_cells(path, 32));
        return;
    }
    held.box.path = true;
    if (redraw_due(platform, held)) flush_status(platform, held);
}

void show_count(Platform& platform, RunHeld& held, int slot, Count value) {
    if (!paced(platform, held) || slot < 0 || slot >= kSlotCount) {
        flush_status(platform, held);
        draw_count(platform, slot, value);
        return;
    }
    held.box.counts[slot] = value;
    held.box.slots = static_cast<BoxPending::SlotBits>(held.box.slots | (1u << slot));
    if (redraw_due(platform, held)) flush_status(platform, held);
}

}  // namespace travo
