/*
 * Checks how a run completes the paths it was given: the search path, the master file and the
 * output file. Paths builds a platform double with drives, directories and a start directory, then
 * calls resolve_paths under run_guarded, so a refused path ends as a status and a message on the
 * screen. The tests compare the completed paths, the status, the text in the screen slots and the
 * files deleted. The output file tests go on from the state that resolve_paths left, so it has to
 * succeed before name_output_file is called.
 */
#include <gtest/gtest.h>

#include "frontends/dos/dos_traits.h"
#include "run/entry.h"
#include "run/paths.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"

namespace travo::test {
namespace {

TEST(FixDriveRoot, PutsABackslashAfterABareColon) {
    // Text right after the colon is pushed behind the new backslash, so D:SRC comes to mean SRC
    // below the root of D. Names without a colon, the empty one among them, stay as they are.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"D:", "D:\\"}, {"D:SRC", "D:\\SRC"}, {"D:\\SRC", "D:\\SRC"}, {"SRC", "SRC"}, {"/N", "/N"}, {"", ""}};
    for (const Case& c : cases) {
        std::string s = c.in;
        fix_drive_root(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

struct Paths {
    FakePlatform p{dos_traits()};
    RunState rs;
    int status = 0;
    Paths(const char* start, const std::string& search, const std::string& master) {
        p.add_drive('D');
        p.add_drive('E');
        p.add_dir("C:\\WORK");
        p.add_dir("C:\\SRC\\LIB");
        p.add_dir("D:\\SRC");
        p.set_start('C', start);
        rs.platform = &p;
        init_run_state(rs);
        p.set_window(15, 5, 63, 19);
        rs.asked.search_path = search;
        rs.asked.master_path = master;
        // Resolving is part of the setup: a refused path leaves 1 in status and the object is
        // still built, so a test can read the message with alert().
        status = run_guarded(rs, p, [this] { resolve_paths(*rs.platform, rs.asked, rs.held); });
    }
    std::string alert() { return slot_text(p, 6, 11, 42); }
};

// A relative search path is completed from the root of the drive, not from the start directory:
// SRC\LIB started in \WORK gives C:\SRC\LIB\. An empty master name is made from the last
// directory, here LIB.MST, or is CDRIVE.MST for the root, and goes into the start directory. A
// start in the root must not double the backslash, while the one typed in \SRC is kept and gives
// C:\\SRC\.
TEST(ResolvePaths, CompletesSearchPathAndMasterFileFromTheStart) {
    struct Case {
        const char* start;
        const char* search;
        const char* master;
        const char* want_search;
        const char* want_master;
    } cases[] = {
        {"\\WORK", "", "", "C:\\", "C:\\WORK\\CDRIVE.MST"},
        {"\\", "", "", "C:\\", "C:\\CDRIVE.MST"},
        {"\\WORK", "SRC\\LIB", "", "C:\\SRC\\LIB\\", "C:\\WORK\\LIB.MST"},
        {"\\WORK", "SRC\\LIB\\", "", "C:\\SRC\\LIB\\", "C:\\WORK\\LIB.MST"},
        {"\\", "SRC\\LIB", "", "C:\\SRC\\LIB\\", "C:\\LIB.MST"},
        {"\\WORK", "D:\\", "D:\\M.MST", "D:\\", "D:\\M.MST"},
        {"\\WORK", "D:", "D:\\M.MST", "D:\\", "D:\\M.MST"},
        {"\\WORK", "D:SRC", "M.MST", "D:\\SRC\\", "C:\\WORK\\M.MST"},
        {"\\WORK", "C:\\", "E:M.MST", "C:\\", "E:\\M.MST"},
        {"\\WORK", "\\SRC", "X.MST", "C:\\\\SRC\\", "C:\\WORK\\X.MST"},
    };
    for (const Case& c : cases) {
        Paths t(c.start, c.search, c.master);
        EXPECT_EQ(t.status, 0) << c.search << " " << t.alert();
        EXPECT_EQ(t.rs.asked.search_path, c.want_search) << c.search;
        EXPECT_EQ(t.rs.asked.master_path, c.want_master) << c.search;
    }
}

TEST(ResolvePaths, MakesTheSearchPathCurrentOnItsDriveOnly) {
    Paths t("\\WORK", "D:\\SRC", "M.MST");
    EXPECT_EQ(t.p.current_dir(), "C:\\WORK");
    // Drives count from A as 0, so 3 selects D. The start drive has to stay current until then,
    // with its own directory unchanged.
    t.p.select_drive(3);
    EXPECT_EQ(t.p.current_dir(), "D:\\SRC");
}

TEST(ResolvePaths, FailuresEndTheRunBeforeAnyFileIsTouched) {
    // 78 characters would fit by themselves; it is the completion with C:\WORK\, eight more, that
    // makes 86 and passes the limit. So the length has to be checked on the completed path.
    static const std::string too_long(78, 'M');
    struct Case {
        const char* search;
        const char* master;
        const char* message;
    } cases[] = {
        {"D:", "", "ERROR - No master file specified."},          {"D:\\", "", "ERROR - No master file specified."},
        {"D:SRC", "", "ERROR - No master file specified."},       {"\\\\", "", "ERROR - No master file specified."},
        {"C:\\NOWHERE", "M.MST", "ERROR - Invalid search path."}, {"Q:\\", "M.MST", "ERROR - Invalid search path."},
        {"C:\\WORK", too_long.c_str(), "ERROR - Path too long."},
    };
    for (const Case& c : cases) {
        Paths t("\\WORK", c.search, c.master);
        EXPECT_EQ(t.status, 1) << c.search;
        EXPECT_EQ(t.alert().substr(0, strlen(c.message)), c.message) << c.search;
        EXPECT_TRUE(t.p.deleted.empty());
    }
}

TEST(ResolvePaths, ShowsPathsCutToThirtyTwoButUsesThemWhole) {
    Paths t("\\WORK", "C:\\SRC\\LIB", "D:\\A_VERY_LONG_MASTER_FILE_NAME\\MASTER.MST");
    EXPECT_EQ(slot_text(t.p, 17, 7, 32), "C:\\SRC\\LIB\\" + std::string(21, ' '));
    // The directory part with its last backslash is exactly 32 characters long. Reading one column
    // more shows a blank there, where the M of MASTER.MST would stand if the path were not cut.
    EXPECT_EQ(slot_text(t.p, 17, 8, 33), "D:\\A_VERY_LONG_MASTER_FILE_NAME\\ ");
    EXPECT_EQ(t.rs.asked.master_path, "D:\\A_VERY_LONG_MASTER_FILE_NAME\\MASTER.MST");
}

TEST(NameOutputFile, CompletesFromTheStartDirectoryAndShowsItWhole) {
    struct Case {
        const char* start;
        const char* output;
        const char* want;
    } cases[] = {
        {"\\WORK", "", "C:\\WORK\\TRAVO.OUT"},      {"\\", "", "C:\\TRAVO.OUT"},
        {"\\WORK", "OUT.TXT", "C:\\WORK\\OUT.TXT"}, {"\\", "OUT.TXT", "C:\\OUT.TXT"},
        {"\\WORK", "D:OUT.TXT", "D:\\OUT.TXT"},
    };
    for (const Case& c : cases) {
        Paths t(c.start, "C:\\", "M.MST");
        t.rs.asked.output_path = c.output;
        // An empty name becomes TRAVO.OUT in the start directory, but a name with a drive goes to
        // the root of that drive: D:OUT.TXT gives D:\OUT.TXT whatever the start.
        name_output_file(*t.rs.platform, t.rs.asked, t.rs.held);
        EXPECT_EQ(t.rs.asked.output_path, c.want);
        EXPECT_EQ(slot_text(t.p, 17, 9, strlen(c.want)), c.want);
    }
}

// Opening the report would empty the master file or the copy being read,
// whatever name the output file is given.
TEST(NameOutputFile, RefusesTheMasterFileByAnyName) {
    struct Case {
        const char* master;
        const char* work;  // the working copy; the master itself when it lies on the fast drive
        const char* output;
    } cases[] = {
        {"D:\\M.MST", "E:\\AA.AAA", "D:\\M.MST"},
        {"D:\\M.MST", "E:\\AA.AAA", "d:\\m.mst"},
        {"D:\\M.MST", "E:\\AA.AAA", "D:\\SRC\\..\\M.MST"},
        {"D:\\M.MST", "E:\\AA.AAA", "D:M.MST"},
        {"M.MST", "E:\\AA.AAA", "M.MST"},  // both completed from the start directory
        {"D:\\M.MST", "E:\\AA.AAA", "E:\\AA.AAA"},
        {"E:\\M.MST", "E:\\M.MST", "E:\\M.MST"},
    };
    for (const Case& c : cases) {
        Paths t("\\WORK", "C:\\", c.master);
        ASSERT_EQ(t.status, 0) << c.output << " " << t.alert();
        t.p.add_file(t.rs.asked.master_path, "the master file");
        t.rs.held.work_master_path = c.work;
        // In the last case the working copy is the master file itself, added just above. It must
        // keep its text, since the content check below looks for it.
        if (!t.p.find(c.work)) t.p.add_file(c.work, "its copy");
        t.rs.asked.output_path = c.output;
        t.status = run_guarded(t.rs, t.p, [&] { name_output_file(*t.rs.platform, t.rs.asked, t.rs.held); });
        EXPECT_EQ(t.status, 1) << c.output;
        EXPECT_EQ(t.alert(), "ERROR - Output file is the master file.   ") << c.output;
        EXPECT_EQ(t.p.content(t.rs.asked.master_path), "the master file") << c.output;
        // Only the run's own working copy goes, never the master file.
        bool own_copy = std::string(c.work) != t.rs.asked.master_path;
        EXPECT_EQ(t.p.deleted, own_copy ? std::vector<std::string>{c.work} : std::vector<std::string>{}) << c.output;
    }
}

}  // namespace
}  // namespace travo::test
