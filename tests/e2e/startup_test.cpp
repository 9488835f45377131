/*
 * Runs the DOS and the OS/2 executable with few or faulty arguments and checks the status box, the
 * refusals and the help and version texts. Each test is written once and run for both builds, the
 * parameter giving the executable and the words expected of it. A test goes through the fixture's
 * run, which supplies a drive table, and then compares exit status, standard output, standard
 * error and the drawn screen separately, so text sent to the wrong one of them fails.
 */
#include <gtest/gtest.h>

#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

// The title fills the box between its borders, so it must be exactly 48 columns wide, padding
// included.
struct Build {
    const char* exe;
    const char* title;
    const char* name;
};
// GoogleTest finds this by argument lookup and names the build in a failure, where it would
// otherwise dump the struct's bytes.
void PrintTo(const Build& b, std::ostream* os) { *os << b.title; }

class BothBuilds : public testing::TestWithParam<Build> {
protected:
    ExeResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        // A test that brings its own table keeps it, even a malformed one; otherwise C: is the
        // temporary directory. The map is taken by value, so the caller's is untouched.
        if (!env.count("TRAVO_DRIVES")) env["TRAVO_DRIVES"] = "C=" + c.path();
        return run_exe(GetParam().exe, args, env, c.path(), scratch.path());
    }
    TempDir c, scratch;
};

TEST_P(BothBuilds, DrawTheBoxAndShowTheModeLine) {
    ExeResult r = run({"/SDT"});
    EXPECT_EQ(r.cells(5, 15, 50), "╔════════════════════════════════════════════════╗");
    EXPECT_EQ(r.cells(6, 15, 50), std::string("║") + GetParam().title + "║");
    EXPECT_EQ(r.cells(10, 15, 50), "║ Options : Compare size date time               ║");
    // The mode text starts 12 cells into a box at column 15, so at column 27 counted from 1, which
    // is 26 in the string; it is 22 characters long.
    EXPECT_EQ(r.colour_row(10).substr(26, 22), std::string(22, 'e'));
    // Without a terminal the run's failure (no master file here) is told on
    // standard error too, and nothing else is.
    std::string name = GetParam().exe;
    // Without a slash rfind gives npos, which plus one is 0, and the name stays whole.
    name.erase(0, name.rfind('/') + 1);
    EXPECT_EQ(r.err, name + ": ERROR - Unable to open master file.\n");
}

TEST_P(BothBuilds, RefuseOptionsWithoutValidLetters) {
    for (const char* option : {"/E", "/?"}) {
        ExeResult r = run({option});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.cells(15, 15, 50), "║ => ERROR - No valid options specified.         ║");
        // The colour begins at ERROR, after the arrow, and runs over the 35 characters of the
        // message and 7 blanks behind it.
        EXPECT_EQ(r.colour_row(15).substr(19, 42), std::string(42, 'c'));
    }
}

TEST_P(BothBuilds, RefuseAMalformedDriveTableWithOneLineNamingTheProgram) {
    c.write("PLAIN.TXT", "a file, not a directory\n");
    const std::string name = GetParam().name;
    struct Case {
        std::string table, line;
    } cases[] = {
        {"C=/no/such/dir/anywhere", "drive C: \"/no/such/dir/anywhere\" does not exist"},
        {"C=" + c.path() + ";D=" + (c / "PLAIN.TXT"), "drive D: \"" + (c / "PLAIN.TXT") + "\" is not a directory"},
        {"C=" + c.path() + "/PLAIN.TXT/SUB", "drive C: \"" + (c / "PLAIN.TXT/SUB") + "\" does not exist"},
        {"C=relative", "drive C: directory \"relative\" is not absolute"},
    };
    // The second table has a good C:, so the line must name D:, the drive at fault. The third
    // leads through a plain file and counts as not existing.
    for (const Case& k : cases) {
        // Even --version is refused, so the table has to be checked before that argument is
        // answered.
        for (const char* arg : {"/S", "--version"}) {
            ExeResult r = run({arg}, {{"TRAVO_DRIVES", k.table}});
            EXPECT_EQ(r.status, 1) << k.table;
            EXPECT_EQ(r.err, name + ": TRAVO_DRIVES: " + k.line + "\n");
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_TRUE(r.screen.empty());
        }
    }
    EXPECT_EQ(c.read("PLAIN.TXT"), "a file, not a directory\n");
}

TEST_P(BothBuilds, ShowTheHelpPagesOnStandardOutput) {
    ExeResult r = run({"?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("    Help for TRAVO Version 5.20 "), std::string::npos);
    EXPECT_NE(r.out.find("    Default Options - /SDTAW \n"), std::string::npos);
    // Row 5 is where the box has its top border, so a blank row shows that none was drawn.
    EXPECT_EQ(r.screen_row(5), std::string(80, ' '));
}

TEST_P(BothBuilds, AnswerHelpAndVersionAsTheOnlyArgument) {
    const std::string name = GetParam().name;
    ExeResult pages = run({"?"});
    const std::string prompt = "    Hit any key to continue...\n";
    ASSERT_NE(pages.out.find(prompt), std::string::npos);
    std::string help_text = pages.out;
    // Only the first prompt is cut out; a second one would make the comparison with --help fail.
    help_text.erase(help_text.find(prompt), prompt.size());

    ExeResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // The same pages, at once, without the prompt; then the page of this host.
    ASSERT_EQ(help.out.substr(0, help_text.size()), help_text);
    // The assertion above must stay fatal: were the output shorter than the pages, this substr
    // would throw.
    const std::string host = help.out.substr(help_text.size());
    for (const std::string& line :
         std::vector<std::string>{"    On this host (Linux) :\n", "                  now : C=" + c.path() + "\n",
                                  "    Paths       : DOS paths only, quoted for the shell : 'C:\\SRC' 'D:\\SRC.MST'\n",
                                  "    Exit status : 0 no changes, 1 failure or break, 2 changes found,\n",
                                  "                  3 master file written, 4 master file kept (N)\n",
                                  "    Manual page : man " + name + "\n"})
        EXPECT_NE(host.find(line), std::string::npos) << line << host;
    EXPECT_EQ(host.substr(host.size() - 2), "\n\n");
    // Each line must fit 80 columns, except the one showing the drive table, whose length depends
    // on the temporary path.
    for (size_t at = 0, end; (end = host.find('\n', at)) != std::string::npos; at = end + 1)
        if (host.compare(at, 24, "                  now : ") != 0) {
            EXPECT_LE(end - at, 80u) << host.substr(at, end - at);
        }
    EXPECT_TRUE(help.err.empty()) << help.err;
    EXPECT_EQ(help.screen_row(5), std::string(80, ' '));  // no status box

    ExeResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, name + " " + TRAVO_VERSION + "\n");
    EXPECT_TRUE(version.err.empty()) << version.err;
    EXPECT_EQ(version.screen_row(5), std::string(80, ' '));

    // With anything beside them they stay what they always were: a search path.
    for (const char* arg : {"--help", "--version"}) {
        ExeResult r = run({arg, "D:\\M.MST"});
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_EQ(r.cells(15, 15, 50), "║ => ERROR - Invalid search path.                ║") << arg;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The suffix goes by position, so the order of the values matters; a third build would also be
// called Os2, and GoogleTest needs unique names.
INSTANTIATE_TEST_SUITE_P(
    Executables, BothBuilds,
    testing::Values(Build{TRAVO_DOS_EXE, "               TRAVO V5.20 (DOS)                ", "travo-dos"},
                    Build{TRAVO_OS2_EXE, "               TRAVO V5.20 (OS/2)               ", "travo-os2"}),
    [](const auto& info) { return std::string(info.index == 0 ? "Dos" : "Os2"); });

}  // namespace
}  // namespace travo::test
