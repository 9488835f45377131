// The console facet alone, for tests of what the screen shows: the screen as
// the form colours and clears it, and a count of the keys and tones asked
// for. A platform made of it has no files and no process, so code under test
// that reached either aborts the test instead of passing by chance.
#pragma once

#include <string>
#include <string_view>

#include "platform/form_traits.h"
#include "platform/platform.h"
#include "platform/utf8_cells.h"
#include "platform/virtual_screen.h"

namespace travo::test {

// Screen row text from a column, `cells` characters long.
inline std::string screen_text(const VirtualScreen& screen, int col, int row, size_t cells) {
    std::string s = screen.row_text(row);
    size_t i = 0;
    for (int c = 1; c < col; ++c) next_char(s, i);
    size_t j = i;
    for (size_t k = 0; k < cells && j < s.size(); ++k) next_char(s, j);
    return s.substr(i, j - i);
}

class ScreenConsole : public Console {
public:
    explicit ScreenConsole(const FormTraits& traits) : traits_(traits) {}

    void set_window(int left, int top, int right, int bottom) override { screen.set_window(left, top, right, bottom); }
    void set_cursor(int col, int row) override { screen.set_cursor(col, row); }
    void set_color(int color) override { screen.set_attr(traits_.text_attr(screen.attr(), color)); }
    int color() override { return screen.attr(); }
    void write_console(std::string_view text) override { screen.write(text); }
    void clear_screen() override {
        if (traits_.clear_whole_screen)
            screen.clear_all();
        else
            screen.clear_window();
    }
    void read_key() override { ++keys_read; }
    void tone() override { ++tones; }
    // -1: no clock, so the status box draws every value at once.
    int64_t monotonic_ms() override { return clock_ms; }

    std::string text_at(int col, int row, size_t cells) const { return screen_text(screen, col, row, cells); }
    int color_at(int col, int row) const { return screen.cell(col, row).attr & 0x0f; }

    VirtualScreen screen;
    int keys_read = 0;
    int tones = 0;
    int64_t clock_ms = -1;

private:
    const FormTraits& traits_;
};

// A platform of the console alone.
struct ConsoleOnly {
    explicit ConsoleOnly(const FormTraits& traits) : console(traits), platform(traits, nullptr, &console, nullptr) {}
    ScreenConsole console;
    Platform platform;
};

}  // namespace travo::test
