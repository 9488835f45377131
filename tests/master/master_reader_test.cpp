// A master file as the compare reads it: damaged ones refused, layouts tolerated.
#include <gtest/gtest.h>

#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// Each text is damaged in one place, in the header, a list, a value or after the root's end
// marker. EXTRA.TXT is in none of them, so a run that trusted a damaged file would take it for an
// extra and remove it.
TEST(MasterReader, StructureErrorsEndTheRunAndRemoveNothing) {
    const std::string ok_entry = entry("A.TXT", 1, 10190, 120000, 0x20);
    const std::string cases[] = {
        "",
        "NOHEADER\n" + ok_entry,
        "!NOTREE.I!\n" + ok_entry,
        "!NOTREE.I!\nI==> *.C",
        "!NOTREE.I.E!\nE==> *.C <==\nI==> <==\n",
        "!NOTREE!\nA.TXT 1 010190\n",
        "!NOTREE!\nA.TXT 1 010190 120000 zz\n",
        "!NOTREE!\nA.TXT 1x 010190 120000 20\n",
        "!NOTREE!\nA.TXT 99999999999999999999 010190 120000 20\n",
        // The root end marker early: what follows it is not a whole file.
        "!SUBTREE!\n" + dots() + end_of("C:\\T\\") + "!SUBTREE!\n" + end_of("C:\\T\\") + ok_entry + end_of("C:\\T\\"),
        "!NOTREE!\n" + ok_entry + end_of("C:\\T\\") + ok_entry,
        "!NOTREE!\n" + ok_entry + end_of("C:\\T\\") + end_of("C:\\T\\"),
        "!NOTREE!\n" + ok_entry + end_of("C:\\T\\") + "// a note\n" + ok_entry,
        "!NOTREE!\n" + ok_entry + end_of("C:\\T\\") + "/ not a comment\n",
    };
    for (const std::string& text : cases) {
        CompareRun c;
        c.p.add_file("C:\\T\\A.TXT", "a");
        c.p.add_file("C:\\T\\EXTRA.TXT", "x");
        c.master(text);
        // Makes the fake platform note any removal of an extra, so that the check of
        // unexpected_removals covers the whole run and not just the files left at its end.
        c.p.extras_removable = false;
        EXPECT_EQ(c.run({"/SDTAWR", "C:\\T", "D:\\M.MST", "/N"}), 1) << text;
        EXPECT_TRUE(c.p.unexpected_removals.empty()) << text;
        // The blanks after the message are part of the expected row.
        EXPECT_EQ(c.status_line(), "ERROR - Master file structure error.      ") << text;
        EXPECT_NE(c.p.find("C:\\T\\EXTRA.TXT"), nullptr);
        // These two names on E: must be gone as well, even though the run ended in an error.
        EXPECT_EQ(c.p.find("E:\\AA.AAA"), nullptr) << text;
        EXPECT_EQ(c.p.find("E:\\AA.AAB"), nullptr) << text;
    }
}

TEST(MasterReader, BlankLinesCommentLinesOrACtrlZAfterTheRootEndMarkerAreWhole) {
    // What may follow the root marker: a Ctrl-Z hides the garbage behind it, and a DIRECTORYEND
    // inside a comment is not a second marker.
    for (const std::string& tail :
         {std::string("\n\n  \n"), std::string("\x1a"), std::string("\n\x1agarbage"), std::string("// note\n"),
          std::string("\n  //a\n//\n// DIRECTORYEND x"), std::string("// last\n\x1a")}) {
        CompareRun c;
        c.p.add_file("C:\\T\\A.TXT", "a");
        c.p.add_file("C:\\T\\EXTRA.TXT", "x");
        c.master("!NOTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\") + tail);
        // Status 2, as EXTRA.TXT is a difference.
        EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
        EXPECT_EQ(c.p.find("C:\\T\\EXTRA.TXT"), nullptr);  // a whole file drives the removal
    }
}

TEST(MasterReader, ListItemsWrittenInLowerCaseSelectAsInUpperCase) {
    CompareRun c;
    c.p.add_file("C:\\T\\A.TXT", "a");
    c.p.add_file("C:\\T\\B.TMP", "b");
    c.master("!NOTREE.E!\nE==> *.tmp <==\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\"));
    // Status 0 shows that B.TMP was excluded by "*.tmp" and not counted as an extra; it also has
    // to survive a run that removes extras.
    EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 0) << c.report();
    EXPECT_NE(c.p.find("C:\\T\\B.TMP"), nullptr);
}

TEST(MasterReader, ToleratesLayoutAndReadsListsInOrder) {
    CompareRun c;
    c.p.add_file("C:\\T\\A.C", "a");
    c.p.add_file("C:\\T\\A.TMP", "t");
    c.master("  \n !SUBTREE.E.I!\nI==>\n *.C\n A.*   <==\nE>> *.TMP <==\n" + entry("A.C", 1, 10190, 120000, 0x20) +
             end_of("C:\\T\\"));
    EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 0);
    EXPECT_NE(c.report().find("Including files : \"*.C\" \"A.*\" \nExcluding files : \"*.TMP\" \n\n"),
              std::string::npos);
}

}  // namespace
}  // namespace travo::test
