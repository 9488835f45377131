/*
 * Compares a small tree with a hand-written master file and checks the whole report, then the
 * screen and the commands at the end of the run. The tree and the master text are built to differ
 * in known ways, so each line of the report follows from one of them. A key action takes down the
 * screen while the run waits, because that screen is cleared before the report is shown.
 * Everything else is checked after the run has returned.
 */
#include <gtest/gtest.h>

#include "support/compare_fixture.h"

namespace travo::test {
namespace {

TEST(CompareReport, TheExampleRunByteForByte) {
    CompareRun c;
    // Recorded with size 1520 and another date and time, so this one file gives the single
    // miscompare.
    FakeNode& report = c.p.add_file("C:\\WORK\\REPORT.TXT");
    report.size = 1733;
    report.date = dos_date(1990, 3, 16);
    report.time = dos_time(9, 15, 2);
    c.p.add_dir("C:\\WORK\\SRC");
    // Only the size is set. The platform's default date and time agree with the entry's 10190 and
    // 120000, which makes this a match.
    c.p.add_file("C:\\WORK\\SRC\\UTIL.C").size = 500;
    FakeNode& obj = c.p.add_file("C:\\WORK\\SRC\\MAIN.OBJ");
    obj.size = 4096;
    obj.date = dos_date(1990, 3, 16);
    obj.time = dos_time(9, 18, 0);
    // Dates are day, month, year as one number, so 10290 loses its leading zero here and is
    // printed as 010290. OLD is recorded with its dot entries and NOTES.TXT, but nothing of it is
    // in the tree.
    c.master("!SUBTREE.E!\nE==> TEST???.OUT *.TMP <==\n" + dots() + entry("REPORT.TXT", 1520, 150390, 143008, 0x20) +
                 dir_entry("SRC") + dots() + entry("MAIN.C", 10240, 120390, 101010, 0x20) +
                 entry("UTIL.C", 500, 10190, 120000, 0x20) + end_of("C:\\WORK\\SRC\\") +
                 entry("OLD", 0, 10290, 120000, 0x10) + entry(".", 0, 10290, 120000, 0x10) +
                 entry("..", 0, 10290, 120000, 0x10) + entry("NOTES.TXT", 200, 10290, 120100, 0x20) +
                 end_of("C:\\WORK\\OLD\\") + end_of("C:\\WORK\\"),
             "D:\\MASTER\\CDRIVE.MST");
    std::string at_key, counts;
    int alert_colour = 0;
    // Runs at the moment the program waits for a key, the only time the alert and the final counts
    // can be read together.
    c.p.keys.push_back([&] {
        at_key = c.status_line();
        alert_colour = c.p.color_at(20, 15);
        counts = c.p.text_at(15, 17, 50) + "|" + c.p.text_at(15, 18, 50);
    });
    EXPECT_EQ(c.run({"/SDTAW", "C:\\WORK", "D:\\MASTER\\CDRIVE.MST", "C:\\TRAVO.OUT"}), 2);
    EXPECT_EQ(c.p.content("C:\\TRAVO.OUT"),
              crlf("TRAVO V5.20 (DOS)  output file          Timestamp : Fri Mar 16 09:20:11 1990\n"
                   "Search path : C:\\WORK\\ \n"
                   "Master file : D:\\MASTER\\CDRIVE.MST\n"
                   "Output file : C:\\TRAVO.OUT\n"
                   "Fastest drive : E\n"
                   "Compare options : Size       - YES   Date       - YES   Time       - YES\n"
                   "                  Mode       - YES   Subtree    - YES   Verbose    - NO \n"
                   "                  Batch file - NO    Dot files  - NO    Exclude Ds - NO \n"
                   "                  Remove     - NO \n"
                   "Excluding files : \"TEST???.OUT\" \"*.TMP\" \n"
                   "\n"
                   "Checking C:\\WORK\\\n"
                   "Mismatched File :      C:\\WORK\\REPORT.TXT\n"
                   "      Master - Size :    1520  Date : 150390  Time : 143008  Mode : A-----\n"
                   "      Actual - Size :    1733  Date : 160390  Time : 091502  Mode : A-----\n"
                   "Checking C:\\WORK\\SRC\\\n"
                   "Missing File :         C:\\WORK\\SRC\\MAIN.C\n"
                   "      Master - Size :   10240  Date : 120390  Time : 101010  Mode : A-----\n"
                   "Extra File :           C:\\WORK\\SRC\\MAIN.OBJ\n"
                   "      Actual - Size :    4096  Date : 160390  Time : 091800  Mode : A-----\n"
                   "2 change(s) found in C:\\WORK\\SRC\\\n"
                   "Missing Directory :    C:\\WORK\\OLD\n"
                   "      Master -                 Date : 010290  Time : 120000  Mode : -D----\n"
                   "Missing File :         C:\\WORK\\OLD\\NOTES.TXT\n"
                   "      Master - Size :     200  Date : 010290  Time : 120100  Mode : A-----\n"
                   "3 change(s) found in C:\\WORK\\\n"
                   "\n"
                   "TRAVO compare summary :\n"
                   "                       Items :   7      Matches :   2\n"
                   "                Missing :   3  Miscompares :   1  Extras :   1\n"
                   "\n"));
    // The interactive end: the alert, a key, the cleared screen and the report paged.
    EXPECT_EQ(at_key, "Compare completed, hit a key for changes. ");
    EXPECT_EQ(alert_colour, 12);
    EXPECT_EQ(counts,
              "║        Items :   7      Matches :   2          ║|"
              "║ Missing :   3  Miscompares :   1  Extras :   1 ║");
    EXPECT_EQ(c.p.keys_read, 1);
    EXPECT_EQ(c.p.text_at(15, 5, 50), std::string(50, ' '));  // cleared for the report
    EXPECT_EQ(c.p.commands.back(), "TYPE C:\\TRAVO.OUT | MORE");
    // The master file is first copied to E, the fastest drive named in its tag line, and read from
    // there. Only that copy may be deleted afterwards; the report was asked for by name and stays.
    EXPECT_EQ(c.p.commands.front(), "COPY D:\\MASTER\\CDRIVE.MST E:\\AA.AAA");
    EXPECT_EQ(c.p.deleted, (std::vector<std::string>{"E:\\AA.AAA"}));
    EXPECT_EQ(c.p.find("E:\\AA.AAA"), nullptr);
}

}  // namespace
}  // namespace travo::test
