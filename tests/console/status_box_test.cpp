/*
 * Checks the status box cell by cell: its frame and labels, the slots that messages, counts and
 * paths are written to, and its state when the screen is put back. Slot positions count from the
 * box's own window, and screen_col and screen_row turn them into screen positions; slot column 6,
 * row 11 is screen column 20, row 15. Without a clock, values appear as soon as they are shown.
 * With one, counts and paths may wait in the held state until enough time passes, or until a
 * message or the restoring of the screen brings them out.
 */
#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "support/fake_platform.h"
#include "support/screen_console.h"
#include "support/screen_rows.h"

namespace travo::test {
namespace {

// The box on a platform of the console alone: drawing it and writing into
// it touch no file and nothing of the process.
struct Box {
    ConsoleOnly only;
    // Refers into `only`, which must therefore stay declared before it, as members are built in
    // that order.
    ScreenConsole& p = only.console;
    RunState rs;
    explicit Box(const FormTraits& t = dos_traits()) : only(t) {
        rs.platform = &only.platform;
        rs.asked.form = &t;
        draw_status_box(*rs.platform, rs.asked, rs.held);
    }
};

// The fifteen rows from top to bottom, two to a source line, each 50 cells wide. They stand on
// screen rows 5 to 19.
const char* const kDosBox[] = {
    "╔════════════════════════════════════════════════╗", "║               TRAVO V5.20 (DOS)                ║",
    "║      Directory tree snapshot and compare       ║", "║             Enter TRAVO ? for help             ║",
    "║                                                ║", "║ Options :                                      ║",
    "║ Search path :                                  ║", "║ Master file :                                  ║",
    "║                                                ║", "║                                                ║",
    "║ =>                                             ║", "║                                                ║",
    "║                                                ║", "║                                                ║",
    "╚════════════════════════════════════════════════╝",
};

TEST(StatusBox, IsFifteenFramedLinesInLightCyanAtColumnsFifteenToSixtyFour) {
    Box b;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(b.p.text_at(15, 5 + i, 50), kDosBox[i]) << "row " << 5 + i;
        for (int c = 15; c <= 64; ++c) EXPECT_EQ(b.p.color_at(c, 5 + i), 11) << c << "," << 5 + i;
    }
    // The row above the box and the 16 cells to its right, columns 65 to 80, must stay blank:
    // drawing may not spill over the frame.
    EXPECT_EQ(b.p.text_at(1, 4, 80), std::string(80, ' '));
    EXPECT_EQ(b.p.text_at(65, 10, 16), std::string(16, ' '));
    // The colour found before drawing is kept so that restore_screen can set it again.
    EXPECT_EQ(b.rs.held.saved_attr, 7);
}

TEST(StatusBox, Os2TitleCarriesItsTag) {
    Box b(os2_traits());
    EXPECT_EQ(b.p.text_at(15, 6, 50), "║               TRAVO V5.20 (OS/2)               ║");
    EXPECT_EQ(b.rs.held.saved_attr, 7);  // the console's first colour
}

TEST(StatusBox, CompareLabelsEndOneBlankBeforeTheirSlotsAndCountsStartGreen) {
    Box b;
    show_compare_labels(*b.rs.platform);
    EXPECT_EQ(slot_text(b.p, 3, 9, 14), "Output file : ");
    EXPECT_EQ(b.p.text_at(15, 17, 50), "║        Items :   0      Matches :   0          ║");
    EXPECT_EQ(b.p.text_at(15, 18, 50), "║ Missing :   0  Miscompares :   0  Extras :   0 ║");
    // The digit of each count, on the screen: items, matches, missing, miscompares, extras.
    const std::pair<int, int> digits[] = {{34, 17}, {53, 17}, {29, 18}, {48, 18}, {62, 18}};
    // Counts are set to the right in three cells, so a single digit stands in the last one: items
    // fill columns 32 to 34 and the 0 is at 34.
    for (auto [col, row] : digits) EXPECT_EQ(b.p.color_at(col, row), 10) << col << "," << row;
    EXPECT_EQ(b.p.color_at(screen_col(10), screen_row(13)), 11);  // the label

    // A count that leaves zero turns from green, 10, to red, 12.
    show_count(*b.rs.platform, b.rs.held, SLOT_MISSING, 1);
    show_count(*b.rs.platform, b.rs.held, SLOT_EXTRAS, 1234);
    EXPECT_EQ(slot_text(b.p, 13, 14, 3), "  1");
    EXPECT_EQ(b.p.color_at(screen_col(15), screen_row(14)), 12);
    // Four digits starting at slot column 46 end at 49, which uses up the last blank before the
    // frame.
    EXPECT_EQ(slot_text(b.p, 46, 14, 4), "1234");  // a wider count grows to the right
}

TEST(StatusBox, CreateLabelsShowOnlyItemsAndTheListAnswers) {
    Box b;
    // Matches, missing, miscompares and extras have no meaning when a master file is made, so
    // their places stay blank.
    show_create_labels(*b.rs.platform, b.rs.held);
    show_msg(*b.rs.platform, b.rs.held, SLOT_INCLUDE, yes_no(1));
    show_msg(*b.rs.platform, b.rs.held, SLOT_EXCLUDE, yes_no(0));
    EXPECT_EQ(b.p.text_at(15, 13, 50), "║ Include list(s) : YES   Exclude list(s) : NO   ║");
    EXPECT_EQ(b.p.text_at(15, 17, 50), "║        Items :   0                             ║");
    EXPECT_EQ(b.p.text_at(15, 18, 50), "║                                                ║");
    EXPECT_EQ(b.p.color_at(screen_col(21), screen_row(9)), 15);
}

TEST(ShowMsg, PlacesColoursAndLeavesTheCursorBehindTheText) {
    Box b;
    show_msg(*b.rs.platform, b.rs.held, SLOT_MODE, "Compare ");
    // show_msg leaves cursor and colour as they are after its text, so plain console output goes
    // on from there in colour 14.
    b.p.write_console("size ");
    EXPECT_EQ(slot_text(b.p, 13, 6, 13), "Compare size ");
    EXPECT_EQ(b.p.color_at(screen_col(22), screen_row(6)), 14);

    // A number outside the table writes at the cursor in the current colour.
    show_msg(*b.rs.platform, b.rs.held, 14, "x");
    // The 13 characters of "Compare size " fill columns 13 to 25, so the next one lands at 26.
    EXPECT_EQ(slot_text(b.p, 26, 6, 1), "x");
    EXPECT_EQ(b.p.color_at(screen_col(26), screen_row(6)), 14);

    // Unlike show_msg, show_message fills its line. Both slots share that line, and the 37 blanks
    // after "Short" wipe out the longer text.
    show_message(*b.rs.platform, b.rs.held, SLOT_STATUS, "A long status message that fills the line");
    show_message(*b.rs.platform, b.rs.held, SLOT_NOTICE, "Short");
    EXPECT_EQ(slot_text(b.p, 6, 11, 42), "Short" + std::string(37, ' '));
    EXPECT_EQ(b.p.color_at(screen_col(6), screen_row(11)), 13);
}

TEST(ShowPath, CutsOrFillsToThirtyTwoCellsCountingCharacters) {
    Box b;
    // The path's start is 13 characters but 22 bytes in UTF-8. Counting characters leaves room for
    // 19 of the X; counting bytes would leave 10 and pull the frame out of line.
    show_path(*b.rs.platform, b.rs.held, SLOT_DIR, "C:\\ДОКУМЕНТЫ\\" + std::string(40, 'X'));
    EXPECT_EQ(slot_text(b.p, 17, 7, 34), "C:\\ДОКУМЕНТЫ\\" + std::string(19, 'X') + " ║");
    show_path(*b.rs.platform, b.rs.held, SLOT_DIR, "C:\\");
    // A short path is filled up with 29 blanks, which also clears what the longer path left in the
    // slot.
    EXPECT_EQ(slot_text(b.p, 17, 7, 34), "C:\\" + std::string(29, ' ') + " ║");
}

TEST(StatusBox, WithAClockCountsAndPathAreDrawnAtMostEveryFiftyMillisecondsAndAlwaysLast) {
    Box b;
    // Setting the clock is what turns pacing on; the earlier tests run without one and see each
    // value at once.
    b.p.clock_ms = 100000;
    show_compare_labels(*b.rs.platform);
    // The clock does not move during the loop, so the thousand calls may not all reach the screen.
    for (Count i = 1; i <= 1000; ++i) show_count(*b.rs.platform, b.rs.held, SLOT_ITEMS, i);
    show_path(*b.rs.platform, b.rs.held, SLOT_DIR, "C:\\DEEP\\");
    const std::string while_still = slot_text(b.p, 18, 13, 4);
    EXPECT_NE(while_still, "1000") << "drawn for every value while the clock stood still";
    EXPECT_EQ(slot_text(b.p, 17, 7, 9), "         ") << "the path is drawn later";

    // 49 ms is one short of the limit, and the 1 ms added further down reaches it exactly, so both
    // sides of the 50 ms boundary are tried.
    b.p.clock_ms += 49;
    for (Count i = 1001; i <= 2000; ++i) show_count(*b.rs.platform, b.rs.held, SLOT_ITEMS, i);
    EXPECT_EQ(slot_text(b.p, 18, 13, 4), while_still) << "drawn before 50 ms went by";
    b.p.clock_ms += 1;
    for (Count i = 2001; i <= 3000; ++i) show_count(*b.rs.platform, b.rs.held, SLOT_ITEMS, i);
    EXPECT_NE(slot_text(b.p, 18, 13, 4), while_still) << "not drawn once 50 ms went by";

    show_count(*b.rs.platform, b.rs.held, SLOT_MATCHES, 7);
    // A message first draws what is still waiting. The last values, 3000 items, 7 matches and the
    // path, then stand beside it although the clock has not moved again.
    show_message(*b.rs.platform, b.rs.held, SLOT_ALERT, "Done.");
    EXPECT_EQ(slot_text(b.p, 18, 13, 4), "3000");
    EXPECT_EQ(slot_text(b.p, 37, 13, 3), "  7");
    EXPECT_EQ(slot_text(b.p, 17, 7, 9), "C:\\DEEP\\ ");
    EXPECT_EQ(slot_text(b.p, 6, 11, 5), "Done.");
}

TEST(RestoreScreen, PutsBackDriveDirectoryWindowCursorAndColour) {
    // Restoring also sets drive and directory, which the console-only platform of Box does not
    // offer, so a full fake platform is used.
    struct {
        FakePlatform p{dos_traits()};
        RunState rs;
    } b;
    b.rs.platform = &b.p;
    b.rs.asked.form = &b.p.traits();
    draw_status_box(*b.rs.platform, b.rs.asked, b.rs.held);
    b.p.add_drive('D');
    b.p.add_dir("C:\\WORK");
    b.p.set_start('C', "\\WORK");
    // Start drive and directory are taken down before the moves below, as they are what
    // restore_screen goes back to.
    b.rs.asked.start_drive = b.p.current_drive();
    b.rs.asked.start_dir = b.p.current_dir();
    b.p.select_drive(3);
    b.p.change_dir("C:\\");
    // Leaves the alert's colour set, so the later check for colour 7 shows a real change back.
    show_msg(*b.rs.platform, b.rs.held, SLOT_ALERT, "x");
    // Paced by a clock that stands still, these wait to be drawn.
    b.p.clock_ms = 0;
    show_count(*b.rs.platform, b.rs.held, SLOT_EXTRAS, 5);
    show_path(*b.rs.platform, b.rs.held, SLOT_DIR, "C:\\");
    restore_screen(*b.rs.platform, b.rs.asked, b.rs.held);
    // Restoring has to draw the waiting count and path before the window and cursor are given up,
    // or the box left on the screen would show old values.
    EXPECT_EQ(slot_text(b.p, 46, 14, 3), "  5");
    EXPECT_EQ(slot_text(b.p, 17, 7, 4), "C:\\ ");
    EXPECT_EQ(b.p.current_dir(), "C:\\WORK");
    EXPECT_EQ(b.p.screen.cursor_col(), 1);
    EXPECT_EQ(b.p.screen.cursor_row(), 23);
    EXPECT_EQ(b.p.color(), 7);
    EXPECT_EQ(b.p.text_at(15, 5, 1), "╔");  // the box stays
}

}  // namespace
}  // namespace travo::test
