#include <gtest/gtest.h>

#include "platform/host/note_lines.h"
#include "support/note_text.h"

namespace travo::host {
namespace {

// Each note as it is laid out: within 80 columns, a name whole, and the
// note read back whole once its further lines are joined again.
TEST(NoteLines, WrapsProseAtBlanksAndKeepsNamesWhole) {
    const std::string deep = "/home/someone/projects/with a blank/and a rather long path/that goes on";
    const std::string long_name(90, 'x');
    struct Case {
        Note note;
        const char* expected;
    } cases[] = {
        {Note{{"a short note"}}, "travo-os2: a short note\n"},
        {Note{{"every time that differs is 3 hours later than the master file's: it was likely written under "
               "another time zone (UTC offset -3 hours from this one)"}},
         "travo-os2: every time that differs is 3 hours later than the master file's: it\n"
         "  was likely written under another time zone (UTC offset -3 hours from this one)\n"},
        // The name goes to a line of its own rather than be broken at its blanks.
        {Note{{"the working directory "},
              name_piece(deep),
              {" is on no drive of the drive table ("},
              name_piece("C=/;R=/dev/shm"),
              {"): name the files with their drive"}},
         "travo-os2: the working directory\n"
         "  /home/someone/projects/with a blank/and a rather long path/that goes on is on\n"
         "  no drive of the drive table (C=/;R=/dev/shm): name the files with their drive\n"},
        // Longer than a line: alone on its line, as it is.
        {Note{{"the start directory is "}, name_piece(long_name), {"; more"}}, "travo-os2: the start directory is\n"},
    };
    for (const Case& c : cases) {
        if (&c == &cases[0]) {
            // A list breaks only after its separators, and joins without a blank.
            const std::string table = "C=/home/someone/src;D=/home/someone/masters;R=/dev/shm|RAMKO";
            Note list{{"the drive table ("}};
            for (NotePiece& p : list_pieces(table, ';')) list.push_back(std::move(p));
            list.push_back({") and on"});
            EXPECT_EQ(note_lines("travo-os2", list, 60),
                      "travo-os2: the drive table (C=/home/someone/src;\n"
                      "  D=/home/someone/masters;R=/dev/shm|RAMKO) and on\n");
        }
        const std::string text = note_lines("travo-os2", c.note);
        std::string whole = "travo-os2:";
        for (const NotePiece& p : c.note) whole += (&p == &c.note.front() ? " " : "") + p.text;
        EXPECT_EQ(test::unwrapped(text), whole + "\n");
        if (&c == &cases[3]) {
            EXPECT_EQ(text, std::string(c.expected) + "  " + long_name + ";\n  more\n");
            continue;
        }
        EXPECT_EQ(text, c.expected);
        EXPECT_TRUE(test::lines_within(text)) << text;
    }
}

}  // namespace
}  // namespace travo::host
