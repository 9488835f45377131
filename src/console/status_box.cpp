/*
 * Draws the fixed parts of the status box: frame, title and labels, beside which the slot writes
 * put their values. draw_status_box has to come first, since it clears the screen and sets the
 * window that cursor positions count from. One of the two label functions then fills the rows left
 * blank, for a create or for a compare. The row texts here and the places in kSlots have to agree,
 * so moving one means moving the other.
 */
#include <cstdio>
#include <string>

#include "console/status_screen.h"
#include "platform/platform.h"

namespace travo {

namespace {
constexpr int kInner = 48;

// The text must be at most 48 bytes, or the unsigned subtraction wraps. An odd remainder goes to
// the right: 35 characters get 6 blanks before and 7 after.
std::string centred(std::string_view text) {
    size_t left = (kInner - text.size()) / 2;
    std::string s(left, ' ');
    s += text;
    s.append(kInner - s.size(), ' ');
    return s;
}

// Pads nothing: the caller passes exactly 48 cells, such as the 10 of " Options :" plus 38 blanks.
std::string framed(std::string_view inner) { return "║" + std::string(inner) + "║\r\n"; }

std::string border(const char* left, const char* right) {
    std::string s = left;
    for (int i = 0; i < kInner; ++i) s += "═";
    return s + right + "\r\n";
}

void label_at(Console& console, int col, int row, const char* text) {
    console.set_cursor(col, row);
    console.write_console(text);
}
}  // namespace

void draw_status_box(Platform& platform, const RunAsked& asked, RunHeld& held) {
    Console& console = platform.console();
    char title[64];
    // The fixed part takes 38 cells, so version and tag together must take 10 to fill the row.
    std::snprintf(title, sizeof title, "%15sTRAVO V%s %s%15s", "", kVersion, asked.traits().tag, "");
    console.clear_screen();
    // Two columns wider and a row deeper than the box: no line wraps and the
    // last line end does not scroll.
    console.set_window(15, 5, 66, 20);
    // Read before the colour changes, or cyan would be saved as the colour found.
    int replaced = console.color();
    console.set_color(COLOR_LIGHT_CYAN);
    held.saved_attr = asked.traits().saved_attr_replaced ? replaced : COLOR_LIGHT_GREY;
    const std::string blank(kInner, ' ');
    std::string box = border("╔", "╗");
    box += framed(title);
    box += framed(centred("Directory tree snapshot and compare"));
    box += framed(centred(console.help_hint()));
    box += framed(blank);
    box += framed(" Options :" + std::string(38, ' '));
    box += framed(" Search path :" + std::string(34, ' '));
    box += framed(" Master file :" + std::string(34, ' '));
    box += framed(blank);
    box += framed(blank);
    box += framed(" =>" + std::string(45, ' '));
    box += framed(blank);
    box += framed(blank);
    box += framed(blank);
    box += border("╚", "╝");
    console.write_console(box);
    console.set_window(15, 5, 63, 19);
}

void show_create_labels(Platform& platform, RunHeld& held) {
    Console& console = platform.console();
    console.set_color(COLOR_LIGHT_CYAN);
    label_at(console, 3, 9, "Include list(s) :");
    label_at(console, 27, 9, "Exclude list(s) :");
    label_at(console, 10, 13, "Items :");
    show_msg(platform, held, SLOT_ITEMS, "  0");
}

void show_compare_labels(Platform& platform) {
    Console& console = platform.console();
    console.set_color(COLOR_LIGHT_CYAN);
    label_at(console, 3, 9, "Output file :");
    label_at(console, 10, 13, "Items :");
    label_at(console, 27, 13, "Matches :");
    label_at(console, 3, 14, "Missing :");
    label_at(console, 18, 14, "Miscompares :");
    label_at(console, 37, 14, "Extras :");
    // Every first count is light green, also those that later turn red.
    console.set_color(COLOR_LIGHT_GREEN);
    // Relies on the five counter slots being consecutive, 7 to 11.
    for (int slot = SLOT_ITEMS; slot <= SLOT_EXTRAS; ++slot)
        label_at(console, kSlots[slot].col, kSlots[slot].row, "  0");
}

}  // namespace travo
