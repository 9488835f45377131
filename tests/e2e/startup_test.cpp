#include <gtest/gtest.h>

#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

struct Build {
    const char* exe;
    const char* title;
};
void PrintTo(const Build& b, std::ostream* os) { *os << b.title; }

class BothBuilds : public testing::TestWithParam<Build> {
protected:
    ExeResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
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
    EXPECT_EQ(r.colour_row(10).substr(26, 22), std::string(22, 'e'));
    // Without a terminal the run's failure (no master file here) is told on
    // standard error too, and nothing else is.
    std::string name = GetParam().exe;
    name.erase(0, name.rfind('/') + 1);
    EXPECT_EQ(r.err, name + ": ERROR - Unable to open master file.\n");
}

TEST_P(BothBuilds, RefuseOptionsWithoutValidLetters) {
    for (const char* option : {"/E", "/?"}) {
        ExeResult r = run({option});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.cells(15, 15, 50), "║ => ERROR - No valid options specified.         ║");
        EXPECT_EQ(r.colour_row(15).substr(19, 42), std::string(42, 'c'));
    }
}

TEST_P(BothBuilds, RefuseAMalformedDriveTableWithOneLine) {
    ExeResult r = run({"/S"}, {{"TRAVO_DRIVES", "C=/no/such/dir/anywhere"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "TRAVO_DRIVES: drive C: directory \"/no/such/dir/anywhere\" does not exist\n");
    EXPECT_TRUE(r.screen.empty());
}

TEST_P(BothBuilds, ShowTheHelpPagesOnStandardOutput) {
    ExeResult r = run({"?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("    Help for TRAVO Version 5.20 "), std::string::npos);
    EXPECT_NE(r.out.find("    Default Options - /SDTAW \n"), std::string::npos);
    EXPECT_EQ(r.screen_row(5), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Executables, BothBuilds,
                         testing::Values(Build{TRAVO_DOS_EXE, "               TRAVO V5.20 (DOS)                "},
                                         Build{TRAVO_OS2_EXE, "               TRAVO V5.20 (OS/2)               "}),
                         [](const auto& info) { return std::string(info.index == 0 ? "Dos" : "Os2"); });

}  // namespace
}  // namespace travo::test
