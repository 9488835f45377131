// The master file and the report as whole files, byte for byte, with only
// the report's timestamp blanked. The tree's times are set, and the expected
// text follows the order in which the host lists each directory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "e2e/executables.h"
#include "support/host_files.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

// 22 December 2026, 10:20:30 local time: date 221226, time 102030.
std::time_t fixed_time(int seconds = 30) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = seconds;
    // A negative value lets mktime find out whether summer time applies; a fixed 0 or 1 could
    // shift the hour in some time zones.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Runs each test once for every executable given as the parameter. Host directories stand in for
// drives: c holds the tree, d takes the master file and the report, and r is drive R.
class Golden : public testing::TestWithParam<Exe> {
protected:
    Golden() {
        // The lengths return in the expected texts: 6 bytes for readme.txt, 29 for main.c and 11
        // for util.c.
        c.write("data/readme.txt", "hello\n");
        c.write("data/src/main.c", "int main(void) { return 0; }\n");
        c.write("data/src/util.c", "/* util */\n");
        settle();
        drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
    }
    // Every entry of the tree at the fixed time, directories last.
    void settle() {
        // Not all four files exist at once: new.c comes only with the report test, which also
        // removes main.c.
        for (const char* p : {"data/readme.txt", "data/src/main.c", "data/src/util.c", "data/src/new.c"})
            if (c.exists(p)) set_time(c / p, fixed_time());
        // Needed after any file is made or removed, since that moves the directory's own time and
        // would show up as a further mismatch.
        set_time(c / "data/src", fixed_time());
        set_time(c / "data", fixed_time());
    }
    ExeResult run(const std::vector<std::string>& args) {
        return run_exe(GetParam().path, args, {{"TRAVO_DRIVES", drives}}, c.path(), scratch.path());
    }
    // The DOS executable shows names in upper case, so main.c is expected as MAIN.C there and
    // unchanged otherwise.
    std::string name(std::string n) const {
        if (GetParam().dos) std::transform(n.begin(), n.end(), n.begin(), [](char ch) { return std::toupper(ch); });
        return n;
    }
    // One entry as the master file holds it: name padded to 12, size right-aligned in 8, mode in
    // two hex digits. Date and time are fixed text, so it is right only for entries that settle
    // has set.
    std::string line(const std::string& n, long size, unsigned mode) const {
        char buf[128];
        std::string shown = n == "." || n == ".." ? n : name(n);
        std::snprintf(buf, sizeof buf, "%-12s %8ld 221226 102030 %02X\r\n", shown.c_str(), size, mode);
        return buf;
    }
    // The directory has to be passed with its closing backslash, as it appears in the marker.
    std::string end_of(const std::string& dir) const {
        return "DIRECTORYEND        0 000000 000000 00 // End of " + dir + " Marker\r\n";
    }
    TempDir c, d, r, scratch;
    std::string drives;
};

TEST_P(Golden, TheMasterFileByteForByte) {
    // The status 3 is what both executables end with after making a master file.
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    const std::string src_dir = "C:\\DATA\\" + name("src") + "\\";
    std::string want = "!SUBTREE!\r\n" + line(".", 0, 0x10) + line("..", 0, 0x10);
    // Names come in the host's spelling and are compared so; line turns them into the form the
    // executable writes.
    for (const std::string& n : listing_order(c / "data")) {
        if (n == "readme.txt") want += line(n, 6, 0x20);
        if (n != "src") continue;
        // The nested level stands in place, straight after the line of src itself and before the
        // entries of data that follow it, and closes with its own marker.
        want += line(n, 0, 0x10) + line(".", 0, 0x10) + line("..", 0, 0x10);
        for (const std::string& s : listing_order(c / "data/src")) want += line(s, s == "main.c" ? 29 : 11, 0x20);
        want += end_of(src_dir);
    }
    want += end_of("C:\\DATA\\");
    EXPECT_EQ(d.read("DATA.MST"), want);
}

TEST_P(Golden, TheReportByteForByte) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    // Grows the file from 6 to 13 bytes, the two sizes in the mismatch below.
    c.write("data/readme.txt", "hello, world\n");
    std::filesystem::remove(c / "data/src/main.c");
    c.write("data/src/new.c", "new\n");
    // Puts all times back, so that readme.txt differs by size alone and src still matches although
    // its entries changed.
    settle();
    ExeResult res = run({"/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "D:\\OUT.TXT"});
    ASSERT_EQ(res.status, 2);
    std::string report = d.read("OUT.TXT");
    const std::string stamp = "Timestamp : ";
    size_t at = report.find(stamp);
    ASSERT_NE(at, std::string::npos);
    // Replaces only what lies between the label and the end of its line, so the rest of that line
    // is still compared.
    report.replace(at + stamp.size(), report.find("\r\n", at) - at - stamp.size(), "*");

    // Both tags are six characters wide, the blank after (DOS) included, so the columns behind
    // them line up.
    const std::string tag = GetParam().dos ? "(DOS) " : "(OS/2)";
    const std::string data = "C:\\DATA\\", src = data + name("src") + "\\";
    std::string want = "TRAVO V5.20 " + tag +
                       " output file          Timestamp : *\r\n"
                       "Search path : C:\\DATA\\ \r\n"
                       "Master file : D:\\DATA.MST\r\n"
                       "Output file : D:\\OUT.TXT\r\n"
                       "Fastest drive : R\r\n"
                       "Compare options : Size       - YES   Date       - YES   Time       - YES\r\n"
                       "                  Mode       - YES   Subtree    - YES   Verbose    - NO \r\n"
                       "                  Batch file - YES   Dot files  - NO    Exclude Ds - NO \r\n"
                       "                  Remove     - NO \r\n\r\n"
                       "Checking " +
                       data + "\r\n";
    const std::string mismatch = "Mismatched File :      " + data + name("readme.txt") +
                                 "\r\n"
                                 "      Master - Size :       6  Date : 221226  Time : 102030  Mode : A-----\r\n"
                                 "      Actual - Size :      13  Date : 221226  Time : 102030  Mode : A-----\r\n";
    // The missing file comes before the extra one, and both count for src: 2 changes here, while
    // data counts only its own mismatch.
    std::string nested = "Checking " + src +
                         "\r\n"
                         "Missing File :         " +
                         src + name("main.c") +
                         "\r\n"
                         "      Master - Size :      29  Date : 221226  Time : 102030  Mode : A-----\r\n"
                         "Extra File :           " +
                         src + name("new.c") +
                         "\r\n"
                         "      Actual - Size :       4  Date : 221226  Time : 102030  Mode : A-----\r\n"
                         "2 change(s) found in " +
                         src + "\r\n";
    // In the master file's order: the mismatch and the nested level.
    for (const std::string& n : listing_order(c / "data")) want += n == "src" ? nested : mismatch;
    // The 5 items are readme.txt, src, main.c, util.c and new.c. Matches are src and util.c, and
    // the other three are one miscompare, one missing and one extra.
    want += "1 change(s) found in " + data +
            "\r\n"
            "\r\nTRAVO compare summary :\r\n"
            "                       Items :   5      Matches :   2\r\n"
            "                Missing :   1  Miscompares :   1  Extras :   1\r\n\r\n";
    EXPECT_EQ(report, want);
}

// The report example's changes on this host: a directory's date is its last
// write, which the host moves when an entry is made or removed in it (a FAT
// directory's stays), so SRC is mismatched as well; option E leaves
// directory dates out and gives the example's counts.
TEST_P(Golden, TheExamplesCountsWithOptionE) {
    const std::vector<const char*> files = {"WORK/REPORT.TXT", "WORK/SRC/MAIN.C", "WORK/SRC/UTIL.C",
                                            "WORK/OLD/NOTES.TXT"};
    for (const char* f : files) c.write(f, "recorded\n");
    // Set after all files are written, and each directory after its entries, so the recorded dates
    // are all the same.
    for (const char* p : {"WORK/REPORT.TXT", "WORK/SRC/MAIN.C", "WORK/SRC/UTIL.C", "WORK/OLD/NOTES.TXT", "WORK/SRC",
                          "WORK/OLD", "WORK"})
        set_time(c / p, fixed_time());
    ASSERT_EQ(run({"/MX", "C:\\WORK", "D:\\WORK.MST"}).status, 3);
    c.write("WORK/REPORT.TXT", "rewritten, longer\n");
    // This removal and the new MAIN.OBJ move the date of SRC, which is left as it is on purpose of
    // the first case below.
    std::filesystem::remove(c / "WORK/SRC/MAIN.C");
    c.write("WORK/SRC/MAIN.OBJ", "object\n");
    std::filesystem::remove_all(c / "WORK/OLD");
    for (const char* p : {"WORK/REPORT.TXT", "WORK/SRC/MAIN.OBJ"}) set_time(c / p, fixed_time(40));
    set_time(c / "WORK", fixed_time());  // the example's root is not compared: only SRC's date moves
    // The 7 items are the 6 recorded ones and MAIN.OBJ. MAIN.C, OLD and NOTES.TXT are missing,
    // REPORT.TXT and SRC mismatch, and UTIL.C matches. With E, SRC moves to the matches, so 1 and
    // 2 become 2 and 1.
    struct Case {
        const char* options;
        const char* counts;
    } cases[] = {
        {"/SDTAWB",
         "                       Items :   7      Matches :   1\r\n"
         "                Missing :   3  Miscompares :   2  Extras :   1\r\n"},
        {"/SDTAWEB",
         "                       Items :   7      Matches :   2\r\n"
         "                Missing :   3  Miscompares :   1  Extras :   1\r\n"},
    };
    for (const Case& k : cases) {
        ExeResult res = run({k.options, "C:\\WORK", "D:\\WORK.MST", "D:\\OUT.TXT"});
        EXPECT_EQ(res.status, 2) << k.options << res.err;
        const std::string report = d.read("OUT.TXT");
        EXPECT_NE(report.find(k.counts), std::string::npos) << k.options << "\n" << report;
        // An equality of two conditions: the line must be there without E and must be absent with
        // it.
        EXPECT_EQ(report.find("Mismatched Directory :") != std::string::npos, std::string(k.options) == "/SDTAWB")
            << k.options << "\n"
            << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Executables, Golden, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
