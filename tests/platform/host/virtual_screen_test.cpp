/*
 * Drives a simulated text screen of 25 rows by 80 columns and reads back its rows, cells, cursor
 * and dump. Writing depends on the window, cursor and attribute left by earlier calls. Screen
 * positions count from 1 and substr from 0, so column 11 is found at offset 10.
 */
#include <gtest/gtest.h>

#include "platform/host/virtual_screen.h"

namespace travo::host {
namespace {

TEST(VirtualScreen, WritesAtTheCursorInsideTheWindowWrappingAndScrolling) {
    VirtualScreen s;
    s.set_window(11, 3, 15, 4);  // five columns, two rows
    s.set_attr(0x0e);
    s.write("abcdefg");
    EXPECT_EQ(s.row_text(3).substr(10, 5), "abcde");
    EXPECT_EQ(s.row_text(4).substr(10, 5), "fg   ");
    // X replaces the f at column 11. The line feed keeps the column, so after the scroll YZ lands
    // in columns 12 and 13 and the cursor rests at 14.
    s.write("\rX\nYZ");  // "\r" to the left edge, "\n" down a row: the window scrolls
    EXPECT_EQ(s.row_text(3).substr(10, 5), "Xg   ");
    EXPECT_EQ(s.row_text(4).substr(10, 5), " YZ  ");
    EXPECT_EQ(s.row_text(2), std::string(80, ' '));
    EXPECT_EQ(s.cell(11, 3).attr, 0x0e);
    EXPECT_EQ(s.cursor_col(), 14);
    EXPECT_EQ(s.cursor_row(), 4);
}

TEST(VirtualScreen, ShowsUtf8AsIsAndInvalidBytesAsCodePage437) {
    VirtualScreen s;
    s.write("Ж\xb0\xc9\xcd" "a");
    EXPECT_EQ(s.row_text(1).substr(0, 12), "Ж░╔═a");
}

TEST(VirtualScreen, ClearsTheWindowOrTheWholeScreen) {
    VirtualScreen s;
    s.write("outside");
    s.set_window(2, 2, 5, 5);
    s.write("in");
    s.clear_window();
    EXPECT_EQ(s.row_text(1).substr(0, 7), "outside");
    EXPECT_EQ(s.row_text(2).substr(1, 2), "  ");
    s.clear_all();
    EXPECT_EQ(s.row_text(1), std::string(80, ' '));
}

TEST(VirtualScreen, DumpsTextThenColours) {
    VirtualScreen s;
    s.set_attr(0x1c);
    s.write("R");
    std::string d = s.dump();
    EXPECT_EQ(d.substr(0, 81), "R" + std::string(79, ' ') + "\n");
    // The colour rows are the last 25 lines, each 80 digits and a newline. Attribute 0x1c shows as
    // its low digit, c.
    size_t colours = d.size() - 25 * 81;
    EXPECT_EQ(d.substr(colours, 81), "c" + std::string(79, '7') + "\n");
}

}  // namespace
}  // namespace travo::host
