// The virtual 80 x 25 colour text screen: cells of a code point and an
// attribute, a text window, a cursor inside it, and writing at the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace travo {

// A wide character takes two cells: the first holds it (width 2), the second
// is its right half (width 0, no character of its own). A combining mark is
// kept with the character before it.
struct Cell {
    char32_t ch = U' ';
    uint8_t attr = 0x07;
    uint8_t width = 1;
    char32_t mark = 0;
    bool operator==(const Cell&) const = default;
};

class VirtualScreen {
public:
    static constexpr int kCols = 80;
    static constexpr int kRows = 25;

    VirtualScreen();

    // Window and cursor are 1-based; the cursor counts inside the window.
    void set_window(int left, int top, int right, int bottom);
    void set_cursor(int col, int row);
    void set_attr(uint8_t attr) { attr_ = attr; }
    uint8_t attr() const { return attr_; }

    // UTF-8 text; a byte that is not valid UTF-8 shows as its code page 437
    // glyph. "\r" goes to the window's left edge, "\n" to the next row; text
    // wraps at the right edge and scrolls the window at its bottom. A wide
    // character with one column left before the edge wraps, leaving a blank.
    void write(std::string_view text);
    void clear_window();
    void clear_all();

    const Cell& cell(int col, int row) const { return cells_[row - 1][col - 1]; }
    // Absolute screen position of the cursor.
    int cursor_col() const { return left_ + col_ - 1; }
    int cursor_row() const { return top_ + row_ - 1; }
    // The row as a terminal shows it: a wide character once for its two cells.
    std::string row_text(int row) const;
    // 25 lines of text, then 25 lines of one hexadecimal colour digit a cell.
    std::string dump() const;
    // Changes with every change of the cells (not of the cursor).
    uint64_t version() const { return version_; }

private:
    void put(char32_t ch);
    void newline();
    void clear_rect(int left, int top, int right, int bottom);
    Cell& at(int col, int row) { return cells_[row - 1][col - 1]; }
    // Blanks the half of a wide character that a change of the cells on one
    // side of the boundary before `col` has parted from its other half.
    void mend(int col, int row);
    void mend_edges(int left, int top, int right, int bottom);

    std::array<std::array<Cell, kCols>, kRows> cells_;
    int left_ = 1, top_ = 1, right_ = kCols, bottom_ = kRows;
    int col_ = 1, row_ = 1;
    int last_col_ = 0, last_row_ = 0;  // the cell written last, for a combining mark
    uint8_t attr_ = 0x07;
    uint64_t version_ = 0;
};

}  // namespace travo
