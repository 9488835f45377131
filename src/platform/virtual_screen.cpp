/*
 * Keeps a grid of cells and writes decoded text into it at a cursor, wrapping and scrolling inside
 * a window. write() feeds put() one character at a time, and put() calls newline() at the right
 * edge. Whatever changes cells then mends the borders of the changed area, so that neither half of
 * a wide character is left alone.
 */
#include "platform/virtual_screen.h"

#include <algorithm>

#include "platform/utf8_cells.h"

namespace travo {

VirtualScreen::VirtualScreen() = default;

// The right and bottom edges are clamped against the left and top ones already set, so the window
// holds at least one cell.
void VirtualScreen::set_window(int left, int top, int right, int bottom) {
    left_ = std::clamp(left, 1, kCols);
    top_ = std::clamp(top, 1, kRows);
    right_ = std::clamp(right, left_, kCols);
    bottom_ = std::clamp(bottom, top_, kRows);
    col_ = row_ = 1;
    last_col_ = 0;
}

void VirtualScreen::set_cursor(int col, int row) {
    col_ = std::clamp(col, 1, right_ - left_ + 1);
    row_ = std::clamp(row, 1, bottom_ - top_ + 1);
    last_col_ = 0;
}

// The two cells at the boundary must agree: width 2 on the left goes with width 0 on the right.
// Column 1 and the column past the last have no such boundary.
void VirtualScreen::mend(int col, int row) {
    if (col <= 1 || col > kCols) return;
    Cell& before = at(col - 1, row);
    Cell& after = at(col, row);
    bool lead = before.width == 2, half = after.width == 0;
    if (lead && !half) before = Cell{U' ', before.attr};
    if (half && !lead) after = Cell{U' ', after.attr};
}

void VirtualScreen::mend_edges(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r) {
        mend(left, r);
        mend(right + 1, r);
    }
}

void VirtualScreen::newline() {
    if (top_ + row_ - 1 < bottom_) {
        ++row_;
        return;
    }
    // Rows are copied from the top down, so each is read before it is overwritten.
    for (int r = top_; r < bottom_; ++r)
        for (int c = left_; c <= right_; ++c) cells_[r - 1][c - 1] = cells_[r][c - 1];
    // The last written cell moved up with its row, and a later mark must follow it; if it was
    // scrolled away, there is nothing left to mark.
    if (last_row_ == top_) last_col_ = 0;
    --last_row_;
    clear_rect(left_, bottom_, right_, bottom_);
    mend_edges(left_, top_, right_, bottom_);
}

void VirtualScreen::put(char32_t ch) {
    if (ch == U'\r') {
        col_ = 1;
        last_col_ = 0;
        return;
    }
    if (ch == U'\n') {
        newline();
        // The column is kept: only "\r" or a wrap returns to the left edge.
        last_col_ = 0;
        return;
    }
    ch = travo::shown_char(ch);
    int w = travo::cell_width(ch);
    if (w == 0) {
        // A mark beyond the first of a character is dropped.
        if (last_col_ > 0 && at(last_col_, last_row_).mark == 0) at(last_col_, last_row_).mark = ch;
        return;
    }
    // A window one column wide can never hold both halves, and wrapping would not help.
    if (w == 2 && left_ == right_) {
        ch = U'\ufffd';
        w = 1;
    }
    // The blank fills the last column and wraps by itself, so the position is computed only
    // afterwards.
    if (w == 2 && left_ + col_ - 1 == right_) put(U' ');
    int x = left_ + col_ - 1, y = top_ + row_ - 1;
    at(x, y) = Cell{ch, attr_, static_cast<uint8_t>(w)};
    if (w == 2) at(x + 1, y) = Cell{0, attr_, 0};
    mend(x, y);
    mend(x + w, y);
    // Recorded before newline(), which adjusts the row if the window scrolls.
    last_col_ = x;
    last_row_ = y;
    if (x + w - 1 >= right_) {
        col_ = 1;
        newline();
    } else {
        col_ += w;
    }
}

// Each call decodes on its own: a sequence split between two calls is not joined.
void VirtualScreen::write(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) put(travo::next_char(text, i));
    ++version_;
}

void VirtualScreen::clear_rect(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[r - 1][c - 1] = Cell{U' ', attr_};
    mend_edges(left, top, right, bottom);
    ++version_;
}

void VirtualScreen::clear_window() {
    clear_rect(left_, top_, right_, bottom_);
    col_ = row_ = 1;
    last_col_ = 0;
}

void VirtualScreen::clear_all() {
    clear_rect(1, 1, kCols, kRows);
    col_ = row_ = 1;
    last_col_ = 0;
    // The cursor goes home in the window, which clear_all does not change.
}

std::string VirtualScreen::row_text(int row) const {
    std::string s;
    for (const Cell& c : cells_[row - 1]) {
        // The right half was already covered by the wide character before it.
        if (c.width == 0) continue;
        travo::append_utf8(s, c.ch);
        if (c.mark) travo::append_utf8(s, c.mark);
    }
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
        // Only the low four bits of the attribute are shown.
        for (const Cell& c : cells_[r]) s += kHex[c.attr & 0x0f];
        s += '\n';
    }
    return s;
}

}  // namespace travo
