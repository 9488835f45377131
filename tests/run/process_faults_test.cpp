// The core's part in the faults of the process, on the platform double:
// allocations that throw, the failure told to the platform, N on a file that
// cannot be read, command lines with quoted paths, a copy that is not carried
// out, bounded tokens and values, and recorded paths too long for the search path.
#include <gtest/gtest.h>

#include <new>

#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// The record that closes C:\T\, the search path of nearly all runs here. It comes last in the
// master files built from it.
const std::string kTail = end_of("C:\\T\\");

// A compare run with one file of one byte, which entry("A.TXT", 1, 10190, 120000, 0x20) describes
// exactly. A test that wants a difference changes one side of that pair. The working copy of the
// master file is made on E:, so an empty root there shows that the run has cleared up after
// itself.
struct Scene : CompareRun {
    explicit Scene(const FormTraits& t = dos_traits()) : CompareRun(t) { p.add_file("C:\\T\\A.TXT", "a"); }
    bool fast_drive_empty() { return p.find("E:\\")->children.empty(); }
};

// A first run without faults counts its platform calls. The same run is then repeated once for
// every call number, with that one call throwing, so each point where the run meets the platform
// is tried.
TEST(ProcessFaults, AnAllocationThatThrowsAnywhereEndsWithTheMemoryMessage) {
    Scene count;
    count.master("!SUBTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + kTail);
    ASSERT_EQ(count.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "/N"}), 0);
    const long calls = count.p.calls;
    int ended = 0;
    for (long k = 1; k <= calls; ++k) {
        Scene s;
        s.master("!SUBTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + kTail);
        bool thrown = false;
        // The hook throws from inside the platform call and just once, so the calls made while the
        // run is ending go through and can delete the working copy.
        s.p.on_call = [&](long call) {
            if (call == k && !thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
        };
        int status = s.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "/N"});
        // A throw during the way out itself is one the run already survived.
        if (status == 0) continue;
        ++ended;
        EXPECT_EQ(status, 1) << "call " << k;
        EXPECT_EQ(s.p.failures.back(), "ERROR - Unable to allocate memory.") << "call " << k;
        EXPECT_TRUE(s.fast_drive_empty()) << "call " << k;
        EXPECT_TRUE(s.p.find("C:\\T\\A.TXT")) << "call " << k;
    }
    // Runs that end with 0 are skipped above, so without this count the loop could pass without
    // having checked anything.
    EXPECT_GT(ended, calls / 2);
}

// The platform gets the bare message, while the status line pads it with blanks. Comparing the
// whole vector also shows that a run tells its failure once, and that a run ending with 0 tells
// none.
TEST(ProcessFaults, TheFailureAndTheBreakAreToldToThePlatformUnpadded) {
    Scene missing;
    EXPECT_EQ(missing.run({"/SDTAWB", "C:\\T", "D:\\NONE.MST"}), 1);
    EXPECT_EQ(missing.p.failures, std::vector<std::string>{"ERROR - Unable to open master file."});
    Scene broken;
    broken.master("!SUBTREE!\n" + kTail);
    broken.p.break_at_call = 40;
    EXPECT_EQ(broken.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "/N"}), 1);
    EXPECT_EQ(broken.p.failures, std::vector<std::string>{"INTERRUPT - Program aborted."});
    Scene fine;
    fine.master("!SUBTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + kTail);
    EXPECT_EQ(fine.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "/N"}), 0);
    EXPECT_TRUE(fine.p.failures.empty());
}

// Whether the master file exists has to be decided without reading it. If a failed read counted as
// a missing file, the create would write over it in spite of N.
TEST(ProcessFaults, NoUpdateKeepsAMasterFileThatExistsButCannotBeRead) {
    Scene s;
    s.p.add_file("D:\\M.MST", "precious").unreadable = true;
    EXPECT_EQ(s.run({"/MXN", "C:\\T", "D:\\M.MST"}), 4);
    EXPECT_EQ(s.p.content("D:\\M.MST"), "precious");
    EXPECT_EQ(s.status_line(), "Master file already exists.               ");
}

TEST(ProcessFaults, PathsWithBlanksAreQuotedInTheCommands) {
    Scene s;
    s.p.add_dir("C:\\MY WORK");
    // The blank in the master path comes from the start directory, not from the argument M.MST, so
    // quoting has to look at the completed path. The name on E: has no blank and stays unquoted.
    s.p.set_start('C', "C:\\MY WORK");
    s.p.add_file("C:\\T\\NEW.TXT", "n");
    s.master("!SUBTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + kTail, "C:\\MY WORK\\M.MST");
    s.p.add_dir("D:\\MY DIR");
    EXPECT_EQ(s.run({"/SDTAW", "C:\\T", "M.MST", "D:\\MY DIR\\OUT.TXT"}), 2);
    ASSERT_EQ(s.p.commands.size(), 2u);
    EXPECT_EQ(s.p.commands[0], "COPY \"C:\\MY WORK\\M.MST\" E:\\AA.AAA");
    EXPECT_EQ(s.p.commands[1], "TYPE \"D:\\MY DIR\\OUT.TXT\" | MORE");
    EXPECT_TRUE(s.fast_drive_empty());
}

TEST(ProcessFaults, ACopyThatIsNotCarriedOutIsNeverRead) {
    // An operand the interpreter cannot take leaves the reserved name empty.
    Scene s;
    // The blank in the file name calls for quotes, and the quote in the directory name makes them
    // impossible. R is among the options, so A.TXT still being there shows that no removal was
    // started from an empty copy, and the absent OUT.TXT that the run ended before the report was
    // opened.
    s.p.add_dir("C:\\MY\"WORK");
    s.p.set_start('C', "C:\\MY\"WORK");
    s.master("!SUBTREE!\n" + kTail, "C:\\MY\"WORK\\M M.MST");
    EXPECT_EQ(s.run({"/SDTAWRB", "C:\\T", "M M.MST", "D:\\OUT.TXT"}), 1);
    EXPECT_EQ(s.status_line(), "ERROR - Unable to open temporary file.    ");
    EXPECT_TRUE(s.fast_drive_empty());
    EXPECT_TRUE(s.p.find("C:\\T\\A.TXT"));
    EXPECT_FALSE(s.p.find("D:\\OUT.TXT"));
}

// One master file line for A.TXT, with size, date, time and mode in that order, and the options
// that choose which of them are compared.
struct ValueCase {
    const char* line;
    const char* options;
    int status;  // 0 matched, 2 found to differ, 1 refused
};

// A value is read into its field as it stands and compared there; only one
// wider than its field is refused.
TEST(ProcessFaults, EveryValueIsReadIntoItsFieldAndOnlyAWiderOneIsRefused) {
    // The rows sit on both sides of each limit. Size is taken from -2147483648 to
    // 9223372036854775807, and mode up to FFFF. Date and time are refused once they leave a signed
    // 32-bit number, as 2147483648 does. Impossible dates such as day 32 are no structure error:
    // they differ from the file when D is given and do not matter when it is not.
    const ValueCase cases[] = {
        {"A.TXT 1 010190 120000 20", "/SDTAWB", 0},
        {"A.TXT 9223372036854775807 311599 316362 FF", "/SDTAWB", 2},
        {"A.TXT 0 000000 000000 00", "/SDTAWB", 2},
        {"A.TXT 1 010190 120000 120", "/SDTAWB", 2},  // a mode above FF
        {"A.TXT 1 010190 120000 120", "/SDTWB", 0},   // ... not compared
        {"A.TXT 1 010190 120000 FFFF", "/SDTAWB", 2},
        {"A.TXT 1 010190 120000 10000", "/SDTAWB", 1},
        {"A.TXT 1 010190 120000 ffffffff", "/SDTAWB", 1},
        {"A.TXT -1 010190 120000 20", "/SDTAWB", 2},
        {"A.TXT -1 010190 120000 20", "/DTAWB", 0},
        {"A.TXT -2147483648 010190 120000 20", "/SDTAWB", 2},
        {"A.TXT -2147483649 010190 120000 20", "/SDTAWB", 1},
        {"A.TXT 9223372036854775808 010190 120000 20", "/SDTAWB", 1},
        {"A.TXT 1 320190 120000 20", "/SDTAWB", 2},  // day 32
        {"A.TXT 1 320190 120000 20", "/STAWB", 0},
        {"A.TXT 1 011690 120000 20", "/SDTAWB", 2},   // month 16
        {"A.TXT 1 1010190 120000 20", "/SDTAWB", 2},  // seven digits
        {"A.TXT 1 -10190 120000 20", "/SDTAWB", 2},
        {"A.TXT 1 2147483648 120000 20", "/SDTAWB", 1},
        {"A.TXT 1 010190 320000 20", "/SDTAWB", 2},  // hour 32
        {"A.TXT 1 010190 126400 20", "/SDTAWB", 2},  // minute 64
        {"A.TXT 1 010190 120063 20", "/SDTAWB", 2},  // second 63
        {"A.TXT 1 010190 120063 20", "/SDAWB", 0},
        {"A.TXT 1 010190 -2147483649 20", "/SDTAWB", 1},
    };
    for (const ValueCase& c : cases) {
        Scene s;
        s.master(std::string("!NOTREE!\n") + c.line + "\n" + kTail);
        EXPECT_EQ(s.run({c.options, "C:\\T", "D:\\M.MST", "D:\\OUT.TXT"}), c.status) << c.line << " " << c.options;
        if (c.status == 1) {
            EXPECT_EQ(s.status_line(), "ERROR - Master file structure error.      ") << c.line;
        }
        EXPECT_TRUE(s.fast_drive_empty()) << c.line;
    }
}

// A file over 2 GiB, its size written in 32 bits, is the file the listing shows.
TEST(ProcessFaults, ANegativeSizeIsASizeOver2GiBWrittenIn32Bits) {
    // 3,000,000,000 less 4,294,967,296 is -1,294,967,296, so the recorded number and the listed
    // size are the same 32 bits.
    Scene s;
    s.p.find("C:\\T\\A.TXT")->size = 3'000'000'000;
    s.master("!NOTREE!\n" + entry("A.TXT", -1'294'967'296, 10190, 120000, 0x20) + kTail);
    EXPECT_EQ(s.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "D:\\OUT.TXT"}), 0) << s.report("D:\\OUT.TXT");
    // One byte more on disk must be found to differ, so the match above is not a matter of
    // ignoring negative sizes. The report shows the number as it was recorded.
    Scene t;
    t.p.find("C:\\T\\A.TXT")->size = 3'000'000'001;
    t.master("!NOTREE!\n" + entry("A.TXT", -1'294'967'296, 10190, 120000, 0x20) + kTail);
    EXPECT_EQ(t.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "D:\\OUT.TXT"}), 2);
    EXPECT_NE(t.report("D:\\OUT.TXT").find("Master - Size : -1294967296"), std::string::npos)
        << t.report("D:\\OUT.TXT");
}

// A whole master file with one token at or just past its limit; dos chooses the form whose limits
// apply.
struct TokenCase {
    const char* what;
    bool dos;
    std::string master;
    bool accepted;
};

// Names and list items may have 13 characters in the DOS form, and names 255 in the OS/2 form. A
// header may have 39: the eight of !NOTREE! and 31 more. The comment of 100000 characters shows
// that these limits do not apply to comments.
TEST(ProcessFaults, TokensAreBoundedByWhatANameOrAPatternCanNeed) {
    const std::string shaded(254, 'N');
    const TokenCase cases[] = {
        {"a DOS name of 13", true, "!NOTREE!\n" + entry(std::string(13, 'N'), 1, 10190, 120000, 0x20) + kTail, true},
        {"a DOS name of 14", true, "!NOTREE!\n" + entry(std::string(14, 'N'), 1, 10190, 120000, 0x20) + kTail, false},
        {"an OS/2 name of 255 with a shaded blank", false,
         "!NOTREE!\n" + entry(shaded + "\xb0", 1, 10190, 120000, 0x20) + kTail, true},
        {"an OS/2 name of 256", false, "!NOTREE!\n" + entry(std::string(256, 'N'), 1, 10190, 120000, 0x20) + kTail,
         false},
        {"a long comment", true, "!NOTREE!\n//" + std::string(100000, 'c') + " x\n" + kTail, true},
        {"a header of 39", true, "!NOTREE!" + std::string(31, 'h') + "\n" + kTail, true},
        {"a header of 40", true, "!NOTREE!" + std::string(32, 'h') + "\n" + kTail, false},
        {"a DOS list item of 13", true, "!NOTREE.I!\nI==> " + std::string(13, 'P') + " <==\n" + kTail, true},
        {"a DOS list item of 14", true, "!NOTREE.I!\nI==> " + std::string(14, 'P') + " <==\n" + kTail, false},
    };
    for (const TokenCase& c : cases) {
        Scene s(c.dos ? dos_traits() : os2_traits());
        s.master(c.master);
        int status = s.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "D:\\OUT.TXT"});
        if (c.accepted) {
            // An accepted file may still differ from the directory, since the long names are not
            // on the disk, so 0 and 2 both count as read.
            EXPECT_TRUE(status == 0 || status == 2) << c.what << " " << s.status_line();
        } else {
            EXPECT_EQ(status, 1) << c.what;
            EXPECT_EQ(s.status_line(), "ERROR - Master file structure error.      ") << c.what;
        }
        EXPECT_TRUE(s.fast_drive_empty()) << c.what;
    }
}

// Levels of seven-letter names, as a create of `top` writes them.
std::string nested(const std::string& top, int levels) {
    std::string m = "!SUBTREE!\n", tail;
    std::string dir = top;
    for (int i = 1; i <= levels; ++i) {
        std::string name = "LEVEL0" + std::to_string(i);
        m += dir_entry(name) + dots();
        dir += name + "\\";
        tail = end_of(dir) + tail;
    }
    return m + tail + end_of(top);
}

TEST(ProcessFaults, ARecordedPathBeyondThisSearchPathIsTooLongNotDamaged) {
    // Eight levels fit a path field below C:\T\, not below C:\LONGERPATH\T\.
    Scene t;
    t.p.add_file("C:\\LONGERPATH\\T\\A.TXT", "a");
    t.master(nested("C:\\T\\", 8));
    EXPECT_EQ(t.run({"/SDTAWRB", "C:\\LONGERPATH\\T", "D:\\M.MST", "D:\\OUT.TXT"}), 1);
    EXPECT_EQ(t.status_line(), "ERROR - Path too long.                    ");
    EXPECT_TRUE(t.fast_drive_empty());
    EXPECT_TRUE(t.p.find("C:\\LONGERPATH\\T\\A.TXT"));
    // Eleven levels fit below no search path at all: the file is damaged.
    Scene u;
    u.p.add_file("C:\\LONGERPATH\\T\\A.TXT", "a");
    u.master(nested("C:\\T\\", 11));
    EXPECT_EQ(u.run({"/SDTAWRB", "C:\\LONGERPATH\\T", "D:\\M.MST", "D:\\OUT.TXT"}), 1);
    EXPECT_EQ(u.status_line(), "ERROR - Master file structure error.      ");
    // And at its own search path the eight levels compare.
    Scene v;
    v.master(nested("C:\\T\\", 8));
    // Status 2, not 1: the recorded paths were accepted, and what differs is that the directories
    // are not on the disk.
    EXPECT_EQ(v.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "D:\\OUT.TXT"}), 2);
}

}  // namespace
}  // namespace travo::test
