// travo's text report as a whole file, byte for byte, over a compare on the
// platform double: every kind of line, a name that holds a newline and one
// that holds a quote, times that name no moment, and the removals' lines.
#include <gtest/gtest.h>

#include "compare/mode_letters.h"
#include "frontends/linux/json_lines.h"
#include "frontends/linux/linux_traits.h"
#include "frontends/linux/text_report.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {

using linux_cli::TextReport;
using linux_cli::TextReportSetup;

// A tree of the Linux form below C:\T\ (names in the core's escape) and its
// master file, written before these changes: a.txt grew, ro.txt became
// read-only, sh.txt lost hidden and gained system, gone.txt, old/ and bad
// (whose recorded date names no moment) went, was_file became a directory;
// a name with a newline, one with a quote, a file of 2090 and one after
// 2107 came, and sub/new.c. A type changed is the one type missing and the
// other extra.
struct ReportRun : CompareRun {
    ReportRun() : CompareRun(linux_cli::linux_traits()) {
        p.add_dir("C:\\T");
        auto file = [&](const std::string& path, int64_t size, uint16_t attrib = ATTR_ARCHIVE) -> FakeNode& {
            FakeNode& n = p.add_file(path);
            n.size = size;
            n.attrib = attrib;
            n.date = dos_date(2026, 12, 22);
            n.time = dos_time(10, 20, 30);
            return n;
        };
        FakeNode& a = file("C:\\T\\a.txt", 12);
        a.date = dos_date(2027, 1, 3);
        a.time = dos_time(9, 0, 2);
        file("C:\\T\\ro.txt", 5, ATTR_ARCHIVE | ATTR_READONLY);
        file("C:\\T\\sh.txt", 5, ATTR_ARCHIVE | ATTR_SYSTEM);
        for (const char* same : {"C:\\T\\same1", "C:\\T\\same2", "C:\\T\\same3"}) file(same, 1);
        p.add_dir("C:\\T\\was_file");
        p.add_dir("C:\\T\\sub");
        file("C:\\T\\sub\\new.c", 7);
        file("C:\\T\\new%0Aline", 2);
        file("C:\\T\\it's", 3).predates = true;
        file("C:\\T\\2090", 4).date = dos_date(2090, 5, 5);
        file("C:\\T\\future", 4).time_range = 1;
        master("!SUBTREE!\n//travo-form linux\n" + dots() + entry("a.txt", 10, 221226, 102030, 0x20) +
               entry("ro.txt", 5, 221226, 102030, 0x20) + entry("sh.txt", 5, 221226, 102030, 0x22) +
               entry("same1", 1, 221226, 102030, 0x20) + entry("same2", 1, 221226, 102030, 0x20) +
               entry("same3", 1, 221226, 102030, 0x20) + entry("gone.txt", 3, 221226, 102030, 0x20) +
               entry("was_file", 4, 221226, 102030, 0x20) + entry("bad", 1, 321699, 326363, 0x20) + dir_entry("old") +
               dots() + entry("x", 1, 221226, 102030, 0x20) + end_of("C:\\T\\old\\") + dir_entry("sub") + dots() +
               end_of("C:\\T\\sub\\") + end_of("C:\\T\\"));
        for (const char* d : {"C:\\T", "C:\\T\\sub", "C:\\T\\was_file"}) {
            p.find(d)->date = dos_date(1990, 1, 1);
            p.find(d)->time = dos_time(12, 0, 0);
        }
    }
    std::string compare(std::string options, bool verbose = false) {
        TextReport text(TextReportSetup{"/home/me/T", "/home/me/T.mst", verbose, true, ""});
        rs.asked.layout = &text;
        run({options, "C:\\T", "D:\\M.MST", "D:\\OUT.TXT"});
        rs.asked.layout = nullptr;
        return p.content("D:\\OUT.TXT");
    }
};

const std::string kHead =
    "# travo report 5.20\n"
    "# dir '/home/me/T'\n"
    "# master '/home/me/T.mst'\n"
    "# started 1990-03-16T09:20:11+00:00\n"
    "# check type,mode,owner,group,size,time,link\n"
    "# times are UTC to the nanosecond; a master file without them: local, two-digit years 80-99 are 1980-1999, "
    "00-79 are 2000-2079\n";

const std::string kChanges =
    "mismatched file size=10->12 time=2026-12-22T10:20:30->2027-01-03T09:00:02 'a.txt'\n"
    "mismatched file mode=A---->A--R 'ro.txt'\n"
    "mismatched file mode=A-H-->AS-- 'sh.txt'\n"
    "missing file size=3 time=2026-12-22T10:20:30 mode=A--- 'gone.txt'\n"
    "missing file size=4 time=2026-12-22T10:20:30 mode=A--- 'was_file'\n"
    "missing file size=1 time=as-read:321699/326363 mode=A--- 'bad'\n"
    "missing dir time=1990-01-01T12:00:00 mode=---- 'old'\n"
    "missing file size=1 time=2026-12-22T10:20:30 mode=A--- 'old/x'\n"
    "extra file size=7 time=2026-12-22T10:20:30 mode=A--- 'sub/new.c'\n"
    "extra dir time=1990-01-01T12:00:00 mode=---- 'was_file'\n"
    "extra file size=2 time=2026-12-22T10:20:30 mode=A--- $'new\\nline'\n"
    "extra file size=3 time=2026-12-22T10:20:30 mode=A--- $'it\\'s'\n"
    "extra file size=4 time=2090-05-05T10:20:30 mode=A--- '2090'\n"
    "extra file size=4 time=after-2107 mode=A--- 'future'\n";

TEST(TextReport, EveryKindOfLineByteForByte) {
    ReportRun c;
    c.p.clock.tm_gmtoff = 0;
    EXPECT_EQ(c.compare("/SDTAWB"),
              kHead + kChanges +
                  "summary items=18 matches=4 mismatched=3 missing=5 extra=6 removed=0 kept=0 unable=0 "
                  "would_remove=0 unreadable=0\n");
}

TEST(TextReport, RemovalsAndTheirOutcomesByteForByte) {
    ReportRun c;
    c.p.clock.tm_gmtoff = 0;
    c.p.find("C:\\T\\2090")->undeletable = true;
    c.p.max_remove = 0;  // a dry run first
    const std::string dry = c.compare("/SDTAWBR");
    c.p.max_remove.reset();
    const std::string done = c.compare("/SDTAWBR");
    EXPECT_EQ(done.substr(kHead.size(), kChanges.size()), kChanges);
    EXPECT_EQ(done.substr(kHead.size() + kChanges.size()),
              "removed dir 'was_file'\n"
              "removed file 'sub/new.c'\n"
              "removed file $'new\\nline'\n"
              "kept file reason=older_than_the_master_file $'it\\'s'\n"
              "unable file '2090'\n"
              "removed file 'future'\n"
              "summary items=18 matches=4 mismatched=3 missing=5 extra=6 removed=4 kept=1 unable=1 "
              "would_remove=0 unreadable=0\n");
    EXPECT_NE(dry.find("\nwould_remove dir 'was_file'\nwould_remove file 'sub/new.c'\n"), std::string::npos) << dry;
}

TEST(TextReport, ARefusalAndVerboseCheckingLines) {
    ReportRun c;
    c.p.max_remove = 2;
    const std::string capped = c.compare("/SDTAWBR", true);
    EXPECT_NE(capped.find("\nchecking dir '.'\nmismatched file size=10->12 "), std::string::npos) << capped;
    EXPECT_NE(capped.find("\nchecking dir 'sub'\nextra file size=7 "), std::string::npos) << capped;
    EXPECT_NE(capped.find("\nrefused reason=cap limit=2\nsummary "), std::string::npos) << capped;
    // Without --verbose no directory has a line of its own.
    EXPECT_EQ(c.compare("/SDTAWB").find("checking"), std::string::npos);
}

// What is compared decides what a mismatch names: with sizes only, a grown
// file names its size and nothing of its new time.
TEST(TextReport, AMismatchNamesOnlyWhatWasComparedAndDiffers) {
    ReportRun c;
    c.p.prop_checks = CHECK_SIZE;
    const std::string sized = c.compare("/SWB");
    EXPECT_NE(sized.find("\n# check size\n"), std::string::npos) << sized;
    EXPECT_NE(sized.find("\nmismatched file size=10->12 'a.txt'\n"), std::string::npos) << sized;
    EXPECT_EQ(sized.find("'ro.txt'"), std::string::npos) << sized;
}

// The one table of mode letters: the classic six, and the four that travo's
// report and JSON give, in the same order.
TEST(ModeLetters, OneTableForEveryReport) {
    struct Case {
        uint16_t attrib;
        const char* classic;
        const char* four;
    } cases[] = {
        {0, "------", "----"},
        {ATTR_ARCHIVE | ATTR_READONLY, "A----R", "A--R"},
        {ATTR_SYSTEM, "---S--", "-S--"},
        {ATTR_HIDDEN, "----H-", "--H-"},
        {ATTR_DIRECTORY | ATTR_HIDDEN, "-D--H-", "--H-"},
        {ATTR_VOLUME | ATTR_SYSTEM | ATTR_ARCHIVE, "A-VS--", "AS--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mode_string(c.attrib), c.classic) << c.attrib;
        EXPECT_EQ(attribute_letters(c.attrib), c.four) << c.attrib;
    }
    const EntryFacts hidden{1, 221226, 102030, ATTR_HIDDEN};
    EXPECT_EQ(linux_cli::json_record(Record{RecordKind::Extra, false, "C:\\h", nullptr, &hidden}, "C:\\"),
              "{\"kind\":\"extra\",\"type\":\"file\",\"path\":\"h\",\"actual\":{\"size\":1,\"date\":"
              "\"2026-12-22T10:20:30\",\"mode\":\"--H-\"}}");
}

}  // namespace
}  // namespace travo::test
