// Master files as other writers and hands leave them, one row each, read
// by both executables: what follows the root end marker, values outside
// what a packed date, time or attribute byte can give, a size over 2 GiB
// written in 32 bits, a pattern in lower case. Each row checks the status,
// the report's lines and whether option R went ahead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "e2e/executables.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

// Every row's master closes the root with this line; the rows on trailing text put more lines
// after it. Lines end in CR LF here, as in the rest of each master.
const std::string kEnd = "DIRECTORYEND        0 000000 000000 00 // End of C:\\T\\ Marker\r\n";
// Describes exactly the A.TXT the test makes: 1 byte, 01-01-90, 12:00:00, attribute 20, shown as
// A-----. A row that uses it unchanged expects no mismatch on A.TXT, so the two must change
// together.
const std::string kA = "A.TXT               1 010190 120000 20\r\n";
// Padded with blanks to 42 characters, the width the test reads from the screen. The comparison is
// for equality, so the trailing blanks count.
const char* const kStructureError = "ERROR - Master file structure error.      ";

struct Row {
    const char* name;
    std::string master;
    const char* options;
    // Either 1, the master is refused and nothing is removed, or 2, the compare ran and NEW.TXT
    // was removed as an extra. The test picks its checks by this value.
    int status;
    // Each is matched up to its line end, so trailing blanks count, but it may start in mid-line.
    // Left empty for status 1, where no report is read.
    std::vector<std::string> report;  // lines the report holds
    bool big = false;                 // the tree holds BIG.DAT, a sparse file of 3,000,000,000 bytes
    bool tmp = false;                 // ... and B.TMP
};

// Out-of-range dates, times and modes appear with the option letter that compares the field and,
// for Day32, Second63 and Mode120, again without it: dropping D from /SDTAWRB turns the mismatch
// on day 32 into 0 miscompares. The table is static because each Case keeps a pointer into it.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"ACommentAfterTheRootEndMarker",
         "!NOTREE!\r\n" + kA + kEnd + "// note\r\n// DIRECTORYEND\r\n",
         "/SDTAWRB",
         2,
         {"Removed file C:\\T\\NEW.TXT"}},
        {"AnEntryAfterTheRootEndMarker", "!NOTREE!\r\n" + kA + kEnd + "// note\r\n" + kA, "/SDTAWRB", 1, {}},
        {"AnEndMarkerAfterTheRootEndMarker", "!NOTREE!\r\n" + kA + kEnd + kEnd, "/SDTAWRB", 1, {}},
        {"Day32",
         "!NOTREE!\r\nA.TXT 1 320190 120000 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"Mismatched File :      C:\\T\\A.TXT",
          "      Master - Size :       1  Date : 320190  Time : 120000  Mode : A-----",
          "      Actual - Size :       1  Date : 010190  Time : 120000  Mode : A-----", "Removed file C:\\T\\NEW.TXT"}},
        {"Day32WithoutDates",
         "!NOTREE!\r\nA.TXT 1 320190 120000 20\r\n" + kEnd,
         "/STAWRB",
         2,
         {"                Missing :   0  Miscompares :   0  Extras :   1", "Removed file C:\\T\\NEW.TXT"}},
        {"Month16",
         "!NOTREE!\r\nA.TXT 1 011690 120000 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"      Master - Size :       1  Date : 011690  Time : 120000  Mode : A-----"}},
        {"SevenDigitDate",
         "!NOTREE!\r\nA.TXT 1 1010190 120000 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"      Master - Size :       1  Date : 1010190  Time : 120000  Mode : A-----"}},
        {"Hour32",
         "!NOTREE!\r\nA.TXT 1 010190 320000 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"      Master - Size :       1  Date : 010190  Time : 320000  Mode : A-----"}},
        {"Second63",
         "!NOTREE!\r\nA.TXT 1 010190 120063 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"      Master - Size :       1  Date : 010190  Time : 120063  Mode : A-----"}},
        {"Second63WithoutTimes",
         "!NOTREE!\r\nA.TXT 1 010190 120063 20\r\n" + kEnd,
         "/SDAWRB",
         2,
         {"                Missing :   0  Miscompares :   0  Extras :   1"}},
        // The bit beyond the byte has no letter: both modes read A-----.
        {"Mode120",
         "!NOTREE!\r\nA.TXT 1 010190 120000 120\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"      Master - Size :       1  Date : 010190  Time : 120000  Mode : A-----",
          "                Missing :   0  Miscompares :   1  Extras :   1"}},
        {"Mode120WithoutModes",
         "!NOTREE!\r\nA.TXT 1 010190 120000 120\r\n" + kEnd,
         "/SDTWRB",
         2,
         {"                Missing :   0  Miscompares :   0  Extras :   1"}},
        {"ModeBeyond16Bits", "!NOTREE!\r\nA.TXT 1 010190 120000 10010\r\n" + kEnd, "/SDTAWRB", 1, {}},
        {"SizeMinus1",
         "!NOTREE!\r\nA.TXT -1 010190 120000 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"      Master - Size :      -1  Date : 010190  Time : 120000  Mode : A-----"}},
        {"SizeBelow32Bits", "!NOTREE!\r\nA.TXT -2147483649 010190 120000 20\r\n" + kEnd, "/SDTAWRB", 1, {}},
        {"DateBeyond32Bits", "!NOTREE!\r\nA.TXT 1 2147483648 120000 20\r\n" + kEnd, "/SDTAWRB", 1, {}},
        {"ASizeOver2GiBWrittenIn32Bits",
         "!NOTREE!\r\n" + kA + "BIG.DAT     -1294967296 010190 120000 20\r\n" + kEnd,
         "/SDTAWRB",
         2,
         {"                       Items :   3      Matches :   2", "Removed file C:\\T\\NEW.TXT"},
         true},
        // Matched in upper case, and so shown in the header.
        {"APatternInLowerCase",
         "!NOTREE.E!\r\nE==> *.tmp <==\r\n" + kA + kEnd,
         "/SDTAWRB",
         2,
         {"Excluding files : \"*.TMP\" ", "                       Items :   2      Matches :   1"},
         false,
         true},
    };
    return table;
}

struct Case {
    const Row* row;
    Exe exe;
};
// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.row->name << (c.exe.dos ? " DOS" : " OS/2"); }

std::vector<Case> cases() {
    std::vector<Case> out;
    // Must stay a reference: the address of a copy would dangle once the loop moves on.
    for (const Row& row : rows()) {
        out.push_back({&row, Exe{TRAVO_DOS_EXE, true}});
        out.push_back({&row, Exe{TRAVO_OS2_EXE, false}});
    }
    return out;
}

// A host time of the local date and time the master files record.
void set_local_time(const std::string& path, int year, int month, int day, int hour) {
    // Zeroed, so minutes and seconds stay 0 and hour 12 gives the 120000 of the master.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    // Lets mktime work out whether summer time applies on that date; a fixed value could shift the
    // hour.
    t.tm_isdst = -1;
    timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string fs_name(const Exe& e) {
    std::string p = e.path;
    return p.substr(p.find_last_of('/') + 1);
}

class MasterFileCases : public testing::TestWithParam<Case> {};

TEST_P(MasterFileCases, ReadAsWritten) {
    const Row& row = *GetParam().row;
    TempDir c, d, r, scratch;
    c.write("T/A.TXT", "a");
    set_local_time(c / "T/A.TXT", 1990, 1, 1, 12);
    // Excluded by the pattern row, so its count stays at 2 items, A.TXT and NEW.TXT, and B.TMP is
    // no extra.
    if (row.tmp) c.write("T/B.TMP", "b");
    if (row.big) {
        int fd = open((c / "T/BIG.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Less 2^32 this is -1294967296, the size the row's master records, so BIG.DAT is expected
        // to match.
        ASSERT_EQ(ftruncate(fd, 3'000'000'000), 0);
        close(fd);
        // Set after ftruncate, which itself updates the modification time.
        set_local_time(c / "T/BIG.DAT", 1990, 1, 1, 12);
    }
    d.write("T.MST", row.master);
    // Written long ago: NEW.TXT, made now, is an extra option R may remove.
    set_local_time(d / "T.MST", 2000, 1, 1, 12);
    c.write("T/NEW.TXT", "n");
    std::map<std::string, std::string> env{
        {"TRAVO_DRIVES", "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO"}};
    // The report goes to drive D, outside the compared tree, so it cannot count as an extra.
    ExeResult res =
        run_exe(GetParam().exe.path, {row.options, "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"}, env, c.path(), scratch.path());
    EXPECT_EQ(res.status, row.status) << res.screen << res.err;
    EXPECT_TRUE(c.exists("T/A.TXT"));
    if (row.status == 1) {
        EXPECT_EQ(res.cells(15, 20, 42), kStructureError) << res.screen;
        EXPECT_TRUE(c.exists("T/NEW.TXT"));  // nothing removed
        // The message on standard error starts with the executable's own file name, without its
        // directory.
        EXPECT_EQ(res.err, fs_name(GetParam().exe) + ": ERROR - Master file structure error.\n");
        return;
    }
    std::string report;
    // Drops the CRs so that the expected lines can be searched for with a plain newline.
    for (char ch : d.read("OUT.TXT"))
        if (ch != '\r') report += ch;
    for (const std::string& line : row.report)
        EXPECT_NE(report.find(line + "\n"), std::string::npos) << line << "\n" << report;
    // Checked for all status 2 rows, also those whose expected lines don't mention the removal.
    EXPECT_FALSE(c.exists("T/NEW.TXT")) << report;
    EXPECT_EQ(res.err, "");
}

// Test names must be unique and free of blanks and slashes, hence Dos and Os2 here instead of the
// printed " DOS" and " OS/2". Row names must therefore be distinct too.
INSTANTIATE_TEST_SUITE_P(Rows, MasterFileCases, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case>& i) {
    return std::string(i.param.row->name) + (i.param.exe.dos ? "Dos" : "Os2");
});

}  // namespace
}  // namespace travo::test
