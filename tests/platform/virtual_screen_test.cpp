#include <gtest/gtest.h>

#include "platform/virtual_screen.h"

namespace travo {
namespace {

TEST(VirtualScreen, WritesAtTheCursorInsideTheWindowWrappingAndScrolling) {
    VirtualScreen s;
    s.set_window(11, 3, 15, 4);  // five columns, two rows
    s.set_attr(0x0e);
    s.write("abcdefg");
    EXPECT_EQ(s.row_text(3).substr(10, 5), "abcde");
    EXPECT_EQ(s.row_text(4).substr(10, 5), "fg   ");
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
    s.write(
        "Ж\xb0\xc9\xcd"
        "a");
    EXPECT_EQ(s.row_text(1).substr(0, 12), "Ж░╔═a");
}

TEST(VirtualScreen, AWideCharacterTakesTwoCellsAndWrapsWhole) {
    VirtualScreen s;
    s.set_window(1, 1, 5, 3);
    s.write("a数b");
    EXPECT_EQ(s.cell(2, 1).width, 2);
    EXPECT_EQ(s.cell(3, 1).width, 0);
    s.write("数");  // one column left before the edge: a blank there, the character on the next row
    EXPECT_EQ(s.row_text(1).substr(0, 6), "a数b ");
    EXPECT_EQ(s.row_text(2).substr(0, 6), "数   ");
    EXPECT_EQ(s.cursor_col(), 3);
    EXPECT_EQ(s.cursor_row(), 2);
}

TEST(VirtualScreen, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
    struct Case {
        int col;
        const char* text;
        const char* row;
    } cases[] = {
        {2, "x", "ax 数"},   // over the first half of 数 at columns 2 and 3
        {3, "x", "a x数"},   // over its second half
        {3, "目", "a 目 "},  // a wide one across both neighbours: 数 at 4 and 5 loses its first half
    };
    for (const Case& c : cases) {
        VirtualScreen s;
        s.write("a数数");
        s.set_cursor(c.col, 1);
        s.write(c.text);
        EXPECT_EQ(s.row_text(1).substr(0, std::string(c.row).size()), c.row) << c.col << c.text;
        for (int col = 1; col < 80; ++col)
            EXPECT_EQ(s.cell(col, 1).width == 2, s.cell(col + 1, 1).width == 0) << c.text << " at " << col;
    }
}

TEST(VirtualScreen, KeepsACombiningMarkWithTheCharacterBeforeIt) {
    VirtualScreen s;
    s.write("e\u0301t");
    EXPECT_EQ(s.cell(1, 1).mark, U'\u0301');
    EXPECT_EQ(s.cell(2, 1).ch, U't');
    EXPECT_EQ(s.row_text(1).substr(0, 4), "e\u0301t");
}

TEST(VirtualScreen, ClearingOrScrollingAWindowNeverLeavesHalfACharacter) {
    VirtualScreen s;
    s.write("a数");  // 数 at columns 2 and 3
    s.set_window(3, 1, 10, 2);
    s.clear_window();
    EXPECT_EQ(s.row_text(1).substr(0, 3), "a  ");
    EXPECT_EQ(s.cell(2, 1).width, 1);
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
    size_t colours = d.size() - 25 * 81;
    EXPECT_EQ(d.substr(colours, 81), "c" + std::string(79, '7') + "\n");
}

}  // namespace
}  // namespace travo
