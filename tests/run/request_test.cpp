// The faithful command line read into the run request that travo's front
// end fills itself, and the request run alike whoever filled it.
#include <gtest/gtest.h>

#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "run/entry.h"
#include "support/compare_fixture.h"
#include "support/fake_platform.h"

namespace travo::test {
namespace {

// A command line and the request it has to be read as. The name becomes part of the test's name,
// so it may hold letters, digits and underscores but no blanks.
struct LineCase {
    const char* name;
    const FormTraits* form;
    std::vector<std::string> args;
    RunRequest want;
};

// Builds the expected request. The defaults stand for what a line leaves out: no output name, no
// fast drive (0) and empty lists. The thread count is not set here.
RunRequest request(OptionFlags options, const char* search, const char* master, const char* output = "",
                   bool no_output = false, char fast = 0, std::vector<std::string> include = {},
                   std::vector<std::string> exclude = {}, std::vector<std::string> exclude_dirs = {}) {
    RunRequest r;
    r.options = options;
    r.search_path = search;
    r.master_path = master;
    r.output_path = output;
    r.no_output = no_output;
    r.fast_drive = fast;
    // The lists have fixed places: 0 for /I, 1 for /E and 2 for /X, whatever order the switches
    // had on the line.
    r.lists[0] = std::move(include);
    r.lists[1] = std::move(exclude);
    r.lists[2] = std::move(exclude_dirs);
    return r;
}

// For a line without an option argument: the options are the defaults, and the request has to say
// that nobody asked for them.
RunRequest unstated(RunRequest r) {
    r.options_stated = false;
    return r;
}

// Some rows hold rules that are easy to miss. E without D or T is dropped. /n in the output
// position sets no_output and still stays as the path, in upper case. The fast drive letter is
// kept as typed. After a create's master file a list switch opens its list and leaves the output
// name empty. The OS/2 form raises the drive letter alone, so d:\m.mst becomes D:\m.mst, but its
// patterns become upper case.
const LineCase kLines[] = {
    {"defaults", &dos_traits(), {"C:\\T", "D:\\M.MST"}, unstated(request(OPT_COMPARE_DEFAULTS, "C:\\T", "D:\\M.MST"))},
    {"letters",
     &dos_traits(),
     {"/sdtawber", "c:\\t", "d:\\m.mst", "c:\\out.txt", "e"},
     request(OPT_SIZE | OPT_DATE | OPT_TIME | OPT_MODE | OPT_NO_DOTS | OPT_BATCH | OPT_EXCLUDE_DS | OPT_REMOVE, "C:\\T",
             "D:\\M.MST", "C:\\OUT.TXT", false, 'e')},
    {"E_without_D_or_T",
     &dos_traits(),
     {"/SAE", "C:\\T", "D:\\M.MST"},
     request(OPT_SIZE | OPT_MODE, "C:\\T", "D:\\M.MST")},
    {"no_output",
     &dos_traits(),
     {"/SB", "C:\\T", "D:\\M.MST", "/n"},
     request(OPT_SIZE | OPT_BATCH, "C:\\T", "D:\\M.MST", "/N", true)},
    {"create_with_lists",
     &dos_traits(),
     {"/mxn", "C:\\T", "D:\\M.MST", "/x", "tmp", "/I", "a?.c", "b.h"},
     request(OPT_CREATE | OPT_SUBTREE | OPT_NO_UPDATE | OPT_INCLUDE | OPT_EXCLUDE_DIRS, "C:\\T", "D:\\M.MST", "", false,
             0, {"A?.C", "B.H"}, {}, {"TMP"})},
    {"a_switch_alone",
     &dos_traits(),
     {"/M", "C:\\T", "D:\\M.MST", "/e"},
     request(OPT_CREATE | OPT_EXCLUDE, "C:\\T", "D:\\M.MST")},
    {"os2_paths_as_typed",
     &os2_traits(),
     {"/MX", "c:\\T", "d:\\m.mst", "/I", "a.c"},
     request(OPT_CREATE | OPT_SUBTREE | OPT_INCLUDE, "C:\\T", "D:\\m.mst", "", false, 0, {"A.C"})},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// A platform with the tree every case reads: a file, and the master file a
// compare reads.
struct Scene {
    // The master file gives A.C two bytes where the disk has one, so a compare of sizes finds a
    // difference and has something to report.
    explicit Scene(const FormTraits& form) : p(form) {
        p.add_drive('D');
        p.add_drive('E');
        p.add_file("C:\\T\\A.C", "a");
        p.add_file("C:\\T\\TMP\\B.H", "b");
        p.add_file("D:\\M.MST", crlf("!NOTREE!\n" + dots() + entry("A.C", 2, 10190, 120000, 0x20) + end_of("C:\\T\\")));
    }
    int end(const std::function<int()>& run) { return run(); }
    // The rows of the status box.
    std::string screen() const {
        std::string all;
        for (int row = 4; row < 20; ++row) all += p.screen.row_text(row) + "\n";
        return all;
    }
    FakePlatform p;
    RunState rs;
};

// Runs both tests below for every line of kLines: the first compares the request that was read,
// the second what comes of running it.
class FaithfulLine : public testing::TestWithParam<LineCase> {};

TEST_P(FaithfulLine, IsReadIntoTheRequestAFrontEndFills) {
    const LineCase& c = GetParam();
    Scene s(*c.form);
    s.rs.platform = &s.p;
    // read_command_line is called here without the program's entry, so the platform and the form
    // are put into the run state by hand first.
    s.rs.asked.form = c.form;
    const RunRequest got = read_command_line(*s.rs.platform, s.rs.asked, c.args);
    EXPECT_EQ(got.options, c.want.options);
    EXPECT_EQ(got.options_stated, c.want.options_stated);
    EXPECT_EQ(got.search_path, c.want.search_path);
    EXPECT_EQ(got.master_path, c.want.master_path);
    EXPECT_EQ(got.output_path, c.want.output_path);
    EXPECT_EQ(got.no_output, c.want.no_output);
    EXPECT_EQ(got.fast_drive, c.want.fast_drive);
    for (size_t l = 0; l < 3; ++l) EXPECT_EQ(got.lists[l], c.want.lists[l]) << l;
    // The faithful command line has no way to ask for threads, so the field must stay unset, which
    // is not the same as a count of 0.
    EXPECT_EQ(got.threads, std::nullopt);
}

// The request filled by hand makes the run the command line makes: the
// same screen, status, master file and report.
TEST_P(FaithfulLine, AndTheRequestRunsAsTheLineDoes) {
    const LineCase& c = GetParam();
    // Two platforms, so that neither run meets files the other has written or deleted.
    Scene line(*c.form), typed(*c.form);
    const int by_line = line.end([&] { return travo_main(line.rs, line.p, c.args); });
    const int by_request = typed.end([&] { return travo_run(typed.rs, typed.p, c.want); });
    EXPECT_EQ(by_request, by_line);
    EXPECT_EQ(typed.screen(), line.screen());
    EXPECT_EQ(typed.p.content("D:\\M.MST"), line.p.content("D:\\M.MST"));
    EXPECT_EQ(typed.p.failures, line.p.failures);
    EXPECT_EQ(typed.rs.asked.options, line.rs.asked.options);
    // The report is compared when one was written to a named file. With no_output the path holds
    // /N, which is the switch and not a file.
    if (!c.want.output_path.empty() && !c.want.no_output) {
        EXPECT_EQ(typed.p.content(c.want.output_path), line.p.content(c.want.output_path));
    }
    EXPECT_EQ(typed.p.deleted, line.p.deleted);
}

// Names each test after its row, so a failure shows the kind of line and not just an index.
INSTANTIATE_TEST_SUITE_P(Lines, FaithfulLine, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// The read-ahead takes the request's threads; the faithful builds, which
// have no such option, leave it to the host.
TEST(RunRequest, ThreadsReachTheReadAheadAsAsked) {
    Scene typed(dos_traits());
    RunRequest r = request(OPT_CREATE | OPT_SUBTREE, "C:\\T", "D:\\NEW.MST");
    r.threads = 3;
    EXPECT_EQ(typed.end([&] { return travo_run(typed.rs, typed.p, r); }), 3);
    // The vector has one element, so the count is passed on unchanged and asked for a single time
    // in the run. The line's run below asks once as well, with no value.
    EXPECT_EQ(typed.p.read_ahead_asked, std::vector<std::optional<int>>{3});
    Scene line(dos_traits());
    EXPECT_EQ(line.end([&] { return travo_main(line.rs, line.p, {"/MX", "C:\\T", "D:\\NEW.MST"}); }), 3);
    EXPECT_EQ(line.p.read_ahead_asked, std::vector<std::optional<int>>{std::nullopt});
}

// A request is held to the form's limits as a command line is: nothing cut.
TEST(RunRequest, PathsAndPatternsPastTheFormsLimitsAreRefused) {
    // Each request breaks one rule. The long paths have 80 characters where the DOS form takes 79,
    // and the long pattern has 14 where it takes 13. A B holds a blank, and OPT_BATCH alone names
    // nothing to compare.
    struct Case {
        const char* name;
        RunRequest r;
        Message refusal;
    } cases[] = {
        {"search path", request(OPT_SIZE, ("C:\\" + std::string(77, 'A')).c_str(), "D:\\M.MST"),
         Message::ArgumentTooLong},
        {"output", request(OPT_SIZE, "C:\\T", "D:\\M.MST", ("C:\\" + std::string(77, 'A')).c_str()),
         Message::ArgumentTooLong},
        {"pattern", request(OPT_CREATE | OPT_INCLUDE, "C:\\T", "D:\\N.MST", "", false, 0, {"ABCDEFGH.IJKLM"}),
         Message::ListItemTooLong},
        {"blank in a pattern", request(OPT_CREATE | OPT_EXCLUDE, "C:\\T", "D:\\N.MST", "", false, 0, {}, {"A B"}),
         Message::InvalidListItem},
        {"no property", request(OPT_BATCH, "C:\\T", "D:\\M.MST"), Message::NoValidOptions},
    };
    for (const Case& c : cases) {
        Scene s(dos_traits());
        EXPECT_EQ(s.end([&] { return travo_run(s.rs, s.p, c.r); }), 1) << c.name;
        // One failure is told and no second one follows while the run ends. It is compared by its
        // message value, not by the text on the screen.
        ASSERT_EQ(s.p.failed.size(), 1u) << c.name;
        EXPECT_EQ(s.p.failed[0].message, c.refusal) << c.name;
        // The refusal has to come before any file is touched: the creates must not have begun
        // N.MST, and the master file of the compares must still have its header.
        EXPECT_EQ(s.p.find("D:\\N.MST"), nullptr) << c.name;
        EXPECT_EQ(s.p.content("D:\\M.MST").substr(0, 8), "!NOTREE!") << c.name;
    }
}

}  // namespace
}  // namespace travo::test
