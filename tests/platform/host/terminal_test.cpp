/*
 * Runs what paint sends through a small emulator, first a whole screen and then the change to a
 * second one, and compares its rows with the virtual screen cut to the window. The emulator keeps
 * its cells between the two paints, so a cell the second one fails to update shows up as a
 * difference. The terminfo tests build compiled entries in memory and ask whether they offer ANSI
 * cursor addressing, first from the bytes and then by terminal name from a temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/terminal.h"
#include "platform/utf8_cells.h"

namespace travo::host {
namespace {

// Just enough of a terminal to run what the mirror sends: cursor placement,
// clearing, colours skipped, text with the cell widths of the C library. A
// write past the right edge is what would wrap or scroll.
struct Emulator {
    int cols, rows;
    // Indexed [row - 1][col - 1], while col and row count from 1 as the escape sequences do. A
    // cell holds all the bytes of its character and marks, so joining a row gives its text.
    std::vector<std::vector<std::string>> cells;  // "" for the right half of a wide character
    int col = 1, row = 1;
    bool overflowed = false;

    Emulator(int c, int r) : cols(c), rows(r) { clear(); }
    void clear() { cells.assign(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(cols), " ")); }

    // Returns nothing because a fatal gtest assertion needs a void function; a bad cursor position
    // ends this call, not the test that made it.
    void feed(const std::string& s) {
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\x1b') {
                size_t end = s.find_first_of("HJm", i);
                std::string params = s.substr(i + 2, end - i - 2);
                if (s[end] == 'H') {
                    int r = 1, c = 1;
                    std::sscanf(params.c_str(), "%d;%d", &r, &c);
                    ASSERT_TRUE(r >= 1 && r <= rows && c >= 1 && c <= cols) << "cursor to " << params;
                    row = r;
                    col = c;
                } else if (s[end] == 'J') {
                    clear();
                }
                i = end + 1;
                continue;
            }
            size_t at = i;
            char32_t ch = next_char(s, i);
            int w = cell_width(ch);
            if (w == 0) {
                // A combining mark joins the column left of the cursor: with the cursor at 6 that
                // is column 5, index 4.
                cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 2)] += s.substr(at, i - at);
                continue;
            }
            // A wide character at column 60 of 60 would need column 61 and overflows; a narrow one
            // fits and leaves the cursor at 61, which is no error until more text follows.
            if (col + w - 1 > cols) {
                overflowed = true;
                return;
            }
            cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] = s.substr(at, i - at);
            if (w == 2) cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col)] = "";
            col += w;
        }
    }
    std::string text(int r) const {
        std::string t;
        for (const std::string& c : cells[static_cast<size_t>(r - 1)]) t += c;
        return t;
    }
};

// The virtual row as a window `cols` wide shows it: cut at the edge, half a
// wide character there left blank.
std::string clipped(const VirtualScreen& s, int row, int cols) {
    std::string t;
    for (int c = 1; c <= std::min(cols, VirtualScreen::kCols); ++c) {
        const Cell& cell = s.cell(c, row);
        if (cell.width == 0) continue;
        if (cell.width == 2 && c == cols) {
            t += ' ';
            continue;
        }
        append_utf8(t, cell.ch);
        if (cell.mark) append_utf8(t, cell.mark);
    }
    return t + std::string(static_cast<size_t>(std::max(0, cols - VirtualScreen::kCols)), ' ');
}

VirtualScreen sample_screen() {
    VirtualScreen s;
    s.set_attr(0x0b);
    s.set_cursor(15, 5);
    s.write("╔════════════════════════════════════════════════╗");
    s.set_cursor(1, 11);
    // The dots fill columns 1 to 59, so 数 takes 60 and 61: a window 60 wide cuts it in half, and
    // one 59 wide ends just before it.
    s.write(std::string(59, '.') + "数据目录" + "e\u0301");  // a wide character across column 60
    s.set_cursor(1, 25);
    s.write(std::string(79, '-') + "|");  // the last cell of the screen
    // Row 23 lies below the shorter windows, and the emulator rejects a cursor outside its own, so
    // paint has to bring it inside.
    s.set_cursor(1, 23);
    return s;
}

TEST(Paint, ClipsAtTheWindowsEdgesAndNeverWraps) {
    struct Size {
        int cols, rows;
    } sizes[] = {{60, 20}, {80, 16}, {59, 11}, {80, 25}, {120, 40}};
    for (const Size& z : sizes) {
        VirtualScreen first = sample_screen();
        Emulator term(z.cols, z.rows);
        term.feed(paint(first, nullptr, z.cols, z.rows, true));
        VirtualScreen second = first;
        second.set_cursor(60, 11);
        second.write("x数");  // over half of a wide character, and a new one at the edge
        second.set_cursor(1, 5);
        second.write("=");
        term.feed(paint(second, &first, z.cols, z.rows, true));
        EXPECT_FALSE(term.overflowed) << z.cols << "x" << z.rows;
        for (int r = 1; r <= z.rows; ++r) {
            std::string want = r <= VirtualScreen::kRows ? clipped(second, r, z.cols) : std::string(z.cols, ' ');
            EXPECT_EQ(term.text(r), want) << z.cols << "x" << z.rows << " row " << r;
        }
        EXPECT_EQ(term.col, std::min(second.cursor_col(), z.cols));
        EXPECT_EQ(term.row, std::min(second.cursor_row(), z.rows));
    }
}

TEST(Paint, WithoutColourSendsOnlyBoldForABrightAttribute) {
    // The low four bits are the text colour, with 8 marking a bright one: 0x0b has it, 0x17 does
    // not. In colour, 0x1c gives text 12 as 91 and background 1 as 44.
    EXPECT_EQ(sgr_of(0x0b, false), "\x1b[0;1m");
    EXPECT_EQ(sgr_of(0x17, false), "\x1b[0m");
    EXPECT_EQ(sgr_of(0x1c, true), "\x1b[0;91;44m");
    std::string out = paint(sample_screen(), nullptr, 80, 25, false);
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = out.find_first_of("HJm", at);
        std::string params = out.substr(at + 2, end - at - 2);
        if (out[end] == 'm') {
            EXPECT_TRUE(params == "0" || params == "0;1") << params;
        }
    }
}

// A compiled terminfo entry holding only the string capability cup.
std::string entry(const char* cup, int magic = 0432, int strings = 11) {
    std::string names = "test|a test terminal";
    names += '\0';
    std::string table = cup ? std::string(cup) + '\0' : "";
    auto u16 = [](std::string& s, int v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>((v >> 8) & 0xff);
    };
    std::string e;
    // The counts must match what follows: 21 bytes of names with their null, one boolean, two
    // numbers, the string offsets and the table.
    for (int v : {magic, static_cast<int>(names.size()), 1, 2, strings, static_cast<int>(table.size())}) u16(e, v);
    e += names;
    e += '\1';  // one boolean
    if (e.size() % 2) e += '\0';
    for (int n = 0; n < 2; ++n) u16(e, 80), e.append(magic == 01036 ? 2 : 0, '\0');
    // cup is string number 10 counted from 0, so 11 offsets just reach it and 5 do not; 0xffff
    // marks a capability as absent.
    for (int i = 0; i < strings; ++i) u16(e, i == 10 && cup ? 0 : 0xffff);
    return e + table;
}

TEST(Terminfo, FindsAnsiCursorAddressing) {
    struct Case {
        std::string bytes;
        std::optional<bool> has;
    } cases[] = {
        {entry("\x1b[%i%p1%d;%p2%dH"), true},
        {entry("\x1b[%i%p1%d;%p2%dH", 01036), true},    // numbers of 32 bits
        {entry("\x1bY%p1%' '%+%c%p2%' '%+%c"), false},  // cursor addressing, but not ANSI
        {entry(nullptr), false},
        {entry(nullptr, 0432, 5), false},         // too few strings to hold cup
        {entry("\x1b[H", 0x1234), std::nullopt},  // not an entry
        {entry("\x1b[%i%p1%d;%p2%dH").substr(0, 30), std::nullopt},
    };
    // The entry cut to 30 bytes ends inside its names, which run from byte 12 to 32, and must give
    // no answer rather than false.
    for (const Case& c : cases) EXPECT_EQ(entry_has_ansi_cup(c.bytes), c.has);
}

TEST(Terminfo, TellsWhichTerminalsCanBeDriven) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("travo-terminfo-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "g");
    std::filesystem::create_directories(dir / "61");  // the hexadecimal form of the first letter
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked up.
    std::ofstream(dir / "g" / "glass", std::ios::binary) << entry(nullptr);
    std::ofstream(dir / "61" / "ansiterm", std::ios::binary) << entry("\x1b[%i%p1%d;%p2%dH");
    std::vector<std::string> dirs = {dir.string()};
    struct Case {
        const char* term;
        bool driven;
    } cases[] = {
        {nullptr, false},           {"", false},          {"dumb", false}, {"glass", false}, {"ansiterm", true},
        {"no-such-terminal", true}, {"../g/glass", true},
    };
    // A terminal with no entry counts as drivable, yet dumb, which has none here either, is
    // refused.
    for (const Case& c : cases) EXPECT_EQ(ansi_addressable(c.term, dirs), c.driven) << (c.term ? c.term : "unset");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace travo::host
