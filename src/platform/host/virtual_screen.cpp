/*
 * Keeps a grid of character cells with attributes and draws into it through a window. Window edges
 * are 1-based screen positions and the cursor is 1-based inside the window. Text runs from write
 * through put to newline, which scrolls the window alone; write and clear_rect raise version_, so
 * a change can be noticed.
 */
#include "platform/host/virtual_screen.h"

#include <algorithm>

#include "platform/utf8_cells.h"

namespace travo::host {

VirtualScreen::VirtualScreen() = default;

void VirtualScreen::set_window(int left, int top, int right, int bottom) {
    left_ = std::clamp(left, 1, kCols);
    top_ = std::clamp(top, 1, kRows);
    // Clamping from left_, already set, keeps the window at least one cell wide.
    right_ = std::clamp(right, left_, kCols);
    bottom_ = std::clamp(bottom, top_, kRows);
    col_ = row_ = 1;
}

void VirtualScreen::set_cursor(int col, int row) {
    col_ = std::clamp(col, 1, right_ - left_ + 1);
    row_ = std::clamp(row, 1, bottom_ - top_ + 1);
}

// The column stays, so a line feed alone does not return to column 1.
void VirtualScreen::newline() {
    if (top_ + row_ - 1 < bottom_) {
        ++row_;
        return;
    }
    // Going downwards, each row is copied before it is overwritten.
    for (int r = top_; r < bottom_; ++r)
        for (int c = left_; c <= right_; ++c) cells_[r - 1][c - 1] = cells_[r][c - 1];
    clear_rect(left_, bottom_, right_, bottom_);
}

void VirtualScreen::put(char32_t ch) {
    if (ch == U'\r') {
        col_ = 1;
        return;
    }
    if (ch == U'\n') {
        newline();
        return;
    }
    if (ch < 0x20 || ch == 0x7f) ch = travo::cp437_glyph(static_cast<unsigned char>(ch));
    // Two 1-based numbers add up, hence the 2: left_ 5 and col_ 1 give index 4.
    cells_[top_ + row_ - 2][left_ + col_ - 2] = Cell{ch, attr_};
    // The wrap comes at once, so filling the window's last cell scrolls it.
    if (left_ + col_ - 1 >= right_) {
        col_ = 1;
        newline();
    } else {
        ++col_;
    }
}

void VirtualScreen::write(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) put(travo::next_char(text, i));
    ++version_;
}

void VirtualScreen::clear_rect(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[r - 1][c - 1] = Cell{U' ', attr_};
    ++version_;
}

void VirtualScreen::clear_window() {
    clear_rect(left_, top_, right_, bottom_);
    col_ = row_ = 1;
}

void VirtualScreen::clear_all() {
    clear_rect(1, 1, kCols, kRows);
    col_ = row_ = 1;
    // The cursor goes home in the window, which clear_all does not change.
}

std::string VirtualScreen::row_text(int row) const {
    std::string s;
    for (const Cell& c : cells_[row - 1]) travo::append_utf8(s, c.ch);
    return s;
}

std::string VirtualScreen::dump() const {
    std::string s;
    for (int r = 1; r <= kRows; ++r) {
        s += row_text(r);
        s += '\n';
    }
    static const char kHex[] = "0123456789abcdef";
    for (int r = 0; r < kRows; ++r) {
        for (const Cell& c : cells_[r]) s += kHex[c.attr & 0x0f];
        s += '\n';
    }
    return s;
}

}  // namespace travo::host
