#include <gtest/gtest.h>

#include "platform/utf8_cells.h"

namespace travo {
namespace {

TEST(CellWidth, ComesFromTheCLibraryForUtf8) {
    struct Case {
        char32_t ch;
        int width;
    } cases[] = {
        {U'a', 1}, {U'Ж', 1}, {U'═', 1}, {U'数', 2}, {U'한', 2}, {U'Ａ', 2}, {U'\u0301', 0}, {U'\u200b', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_width(shown_char(c.ch)), c.width) << static_cast<uint32_t>(c.ch);
}

TEST(CellWidth, ShowsControlsAsGlyphsAndUnprintablesAsOneReplacementCell) {
    EXPECT_EQ(shown_char(U'\x01'), U'☺');
    EXPECT_EQ(shown_char(U'\u009b'), U'\ufffd');  // a C1 control would start an escape sequence
    EXPECT_EQ(cell_width(shown_char(U'\u009b')), 1);
    EXPECT_EQ(shown_char(U'数'), U'数');
}

TEST(FitCells, CutsAtTheColumnsATerminalShows) {
    struct Case {
        const char* text;
        size_t width;
        const char* fitted;
    } cases[] = {
        {"C:\\数据目录", 8, "C:\\数据 "},  // the third character would cross the edge: a blank fills
        {"C:\\数据目录", 9, "C:\\数据目"},
        {"数据", 6, "数据  "},
        {"e\u0301te", 3, "e\u0301te"},  // a combining mark takes no column
        {"ab\u0301", 2, "ab\u0301"},    // ... and stays with its character at the edge
        {"\xe6\x95", 3, "\xe6\x95 "},   // bytes that are not UTF-8: one cell each
        {"a\xc2\x9b"
         "b",
         3,
         "a\xc2\x9b"
         "b"},  // shown as one replacement cell
    };
    for (const Case& c : cases) EXPECT_EQ(fit_cells(c.text, c.width), c.fitted) << c.text;
}

}  // namespace
}  // namespace travo
