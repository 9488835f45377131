/*
 * Runs each build as a real process on scratch directories that stand in for drives, and judges it
 * by exit status, screen cells, standard output, standard error and the files left behind. Most
 * tests first create a master file (status 3), then change the tree, then compare, which ends with
 * 0 when nothing differs and 2 when something does. The compare reads what the create recorded, so
 * that order matters. The fixture is built anew for each test, so no tree, master file or report
 * carries over.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

// Drive C is a scratch tree, D holds master files, R is a RAM disk by label.
class Modes : public testing::TestWithParam<Exe> {
protected:
    // The tree is written in lower case while the tests name it C:\DATA, so every run also depends
    // on the program finding a host name whatever its case.
    Modes() {
        c.write("data/readme.txt", "hello\n");
        c.write("data/src/main.c", "int main(void) { return 0; }\n");
        c.write("data/src/util.c", "/* util */\n");
        c.mkdir("data/empty");
        drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
    }
    // The environment is put together on each call, so a test that sets pager beforehand changes
    // the next run.
    ExeResult run(const std::vector<std::string>& args) {
        return run_exe(GetParam().path, args, {{"TRAVO_DRIVES", drives}, {"PAGER", pager}}, c.path(), scratch.path());
    }
    // The name as a build shows it: the DOS build gives readme.txt as README.TXT, the other keeps
    // the host's spelling. The cast to unsigned char is needed because toupper is undefined for a
    // negative char.
    std::string name(const std::string& n) const {
        if (!GetParam().dos) return n;
        std::string u = n;
        for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return u;
    }
    bool ram_disk_empty() const { return std::filesystem::is_empty(r.path()); }
    TempDir c, d, r, scratch;
    std::string drives;
    std::string pager = "cat";
};

TEST_P(Modes, CreateWritesTheMasterFileAndEndsWithThree) {
    ExeResult res = run({"/MX", "C:\\DATA", "D:\\DATA.MST"});
    EXPECT_EQ(res.status, 3) << res.screen;
    std::string m = d.read("DATA.MST");
    EXPECT_EQ(m.rfind("!SUBTREE!\r\n", 0), 0u);
    // The name fills 12 columns, so the 10 characters of readme.txt take 2 blanks; the size
    // follows right-aligned, 6 for the bytes of "hello\n".
    EXPECT_NE(m.find(name("readme.txt") + std::string(12 - 10, ' ') + "        6 "), std::string::npos) << m;
    EXPECT_NE(m.find("// End of C:\\DATA\\" + name("src") + "\\ Marker\r\n"), std::string::npos) << m;
    // The root's own end marker has to be the very last line, after those of its subdirectories,
    // so the tail of the file is compared and not merely searched.
    const std::string last = "DIRECTORYEND        0 000000 000000 00 // End of C:\\DATA\\ Marker\r\n";
    EXPECT_EQ(m.substr(m.size() - last.size()), last);
    EXPECT_NE(res.cells(15, 20, 42).find("Master file ready."), std::string::npos);
}

// The old content is no master file at all, so even a partial rewrite would show. Status 4 tells
// this outcome from a create's 3.
TEST_P(Modes, NoUpdateLeavesAnExistingMasterFileUntouched) {
    d.write("DATA.MST", "precious");
    ExeResult res = run({"/MXN", "C:\\DATA", "D:\\DATA.MST"});
    EXPECT_EQ(res.status, 4);
    EXPECT_EQ(d.read("DATA.MST"), "precious");
}

TEST_P(Modes, AnUnchangedTreeComparesWithStatusZero) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    // The report goes to the root of drive C, outside C:\DATA, so it cannot count as an extra of
    // the tree being compared.
    ExeResult res = run({"/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"});
    EXPECT_EQ(res.status, 0) << c.read("OUT.TXT");
    EXPECT_NE(c.read("OUT.TXT").find("Missing :   0  Miscompares :   0  Extras :   0"), std::string::npos);
    EXPECT_TRUE(ram_disk_empty());  // the working copy is gone
    // The message has 36 characters and the field 42: the 6 trailing blanks prove that nothing
    // longer was left behind it.
    EXPECT_EQ(res.cells(15, 20, 42), "Compare completed, no changes found.      ");
}

TEST_P(Modes, ChangesAreReportedWithStatusTwo) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    // The new text has 13 bytes against the recorded 6, so the mismatch does not hang on the
    // clock.
    c.write("data/readme.txt", "hello, world\n");
    std::filesystem::remove(c / "data/src/main.c");
    c.write("data/src/new.c", "new\n");
    std::filesystem::remove(c / "data/empty");
    // E: the changes also moved the directories' write times, by a clock tick or not.
    ExeResult res = run({"/SDTAWEB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2);
    std::string report = c.read("OUT.TXT");
    EXPECT_NE(report.find("Fastest drive : R\r\n"), std::string::npos);
    EXPECT_NE(report.find("Mismatched File :      C:\\DATA\\" + name("readme.txt") + "\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Missing File :         C:\\DATA\\" + name("src") + "\\" + name("main.c") + "\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Extra File :           C:\\DATA\\" + name("src") + "\\" + name("new.c") + "\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Missing Directory :    C:\\DATA\\" + name("empty") + "\r\n"), std::string::npos);
    // Directories count along with files: main.c and the empty directory make 2 missing,
    // readme.txt is the 1 miscompare, and new.c the 1 extra.
    EXPECT_NE(report.find("Missing :   2  Miscompares :   1  Extras :   1\r\n"), std::string::npos) << report;
    EXPECT_EQ(res.cells(15, 20, 42), "Compare completed, changes found.         ");
    EXPECT_TRUE(ram_disk_empty());
}

TEST_P(Modes, NoOutputFileLeavesNothingOnTheFastDrive) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    c.write("data/extra.txt", "x");
    // /N stands where the output file would, and the fast drive after it is given in lower case.
    // The status must still tell of the change although no report is kept.
    ExeResult res = run({"/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "/N", "r"});
    EXPECT_EQ(res.status, 2);
    EXPECT_TRUE(ram_disk_empty());
    EXPECT_EQ(res.cells(13, 31, 20), std::string(20, ' '));
}

TEST_P(Modes, AGivenFastDriveHoldsTheWorkingCopyOnlyDuringTheRun) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    ExeResult res = run({"/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT", "c"});
    EXPECT_EQ(res.status, 0);
    EXPECT_NE(c.read("OUT.TXT").find("Fastest drive : C\r\n"), std::string::npos);
    // With C as the fast drive the working copy lies beside the tree, so a leftover would appear
    // here as a third entry.
    for (auto& e : std::filesystem::directory_iterator(c.path()))
        EXPECT_TRUE(e.path().filename() == "data" || e.path().filename() == "OUT.TXT") << e.path();
}

TEST_P(Modes, RemoveDeletesTheExtrasAndNothingElse) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    // Both tests that expect R to delete something make this call after the create and before the
    // extras are written.
    ASSERT_TRUE(age_master(d / "DATA.MST"));
    c.write("data/src/junk/a.o", "o");
    c.write("data/junk.tmp", "t");
    ExeResult res = run({"/SDTAWRB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"});
    // The status tells what the compare found, so it is 2 even though the extras are gone by the
    // end.
    EXPECT_EQ(res.status, 2);
    EXPECT_FALSE(c.exists("data/src/junk"));
    EXPECT_FALSE(c.exists("data/junk.tmp"));
    EXPECT_TRUE(c.exists("data/src/main.c"));
    EXPECT_TRUE(c.exists("data/empty"));
    std::string report = c.read("OUT.TXT");
    EXPECT_NE(report.find("Removed directory C:\\DATA\\" + name("src") + "\\" + name("junk") + "\r\n"),
              std::string::npos)
        << report;
    // The removal changed the parents' write times: their dates are left out.
    EXPECT_EQ(run({"/SDTAWEB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"}).status, 0);
}

// Standard output is no terminal here: the report is typed there as it
// stands, and the pager, which would write its own lines into it, is not run.
TEST_P(Modes, TheInteractiveEndTypesTheReportWhereNoTerminalShowsIt) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    c.write("data/extra.txt", "x");
    // A pager that leaves a file behind when run: the absence of that file afterwards proves it
    // was never started.
    pager = "touch " + (scratch / "paged");
    ExeResult res = run({"/SDTAW", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(res.out, c.read("OUT.TXT"));
    EXPECT_FALSE(scratch.exists("paged"));
    EXPECT_EQ(res.cells(5, 15, 50), std::string(50, ' '));
}

// A blank inside either part of an 8.3 name is one DOS could hold: both
// builds record, compare and remove such names.
TEST_P(Modes, NamesWithABlankAreSeenByBothBuilds) {
    c.write("data/MY FILE.TXT", "mine\n");
    c.write("data/A B/C D.E F", "deep\n");
    ExeResult res = run({"/MX", "C:\\DATA", "D:\\DATA.MST"});
    ASSERT_EQ(res.status, 3);
    EXPECT_EQ(res.err, "");
    const std::string m = d.read("DATA.MST");
    // The blank inside a name is recorded as byte B0. The literal is split after the escape
    // because a hex escape takes in every hex digit that follows, and the F of FILE would be read
    // as part of it.
    EXPECT_NE(m.find("\nMY\xb0"
                     "FILE.TXT "),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("\nC\xb0"
                     "D.E\xb0"
                     "F "),
              std::string::npos)
        << m;
    // In an end marker the directory's name keeps its plain blank, unlike the names in the
    // entries.
    EXPECT_NE(m.find("// End of C:\\DATA\\A B\\ Marker\r\n"), std::string::npos) << m;
    EXPECT_EQ(run({"/SDTAWEB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"}).status, 0) << c.read("OUT.TXT");
    ASSERT_TRUE(age_master(d / "DATA.MST"));
    // A recorded file that changed is only reported under R; the new one beside A B's recorded
    // file is what gets removed.
    c.write("data/MY FILE.TXT", "mine, changed\n");
    c.write("data/A B/NEW ONE.TXT", "new\n");
    res = run({"/SDTAWERB", "C:\\DATA", "D:\\DATA.MST", "C:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(res.err, "");
    const std::string report = c.read("OUT.TXT");
    EXPECT_NE(report.find("Mismatched File :      C:\\DATA\\MY FILE.TXT\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Removed file C:\\DATA\\A B\\NEW ONE.TXT\r\n"), std::string::npos) << report;
    EXPECT_FALSE(c.exists("data/A B/NEW ONE.TXT"));
    EXPECT_TRUE(c.exists("data/A B/C D.E F"));
}

TEST_P(Modes, TheRunsOwnFilesInTheTreeAreNeitherRecordedNorReported) {
    ASSERT_EQ(run({"/MX", "C:\\DATA", "C:\\DATA\\DATA.MST"}).status, 3);
    EXPECT_EQ(c.read("data/DATA.MST").find("DATA.MST"), std::string::npos);
    // R is on, so a master file or report taken for an extra would be deleted as well as raise the
    // status to 2.
    for (int i = 0; i < 2; ++i) {  // the second time the report lies in the tree too
        ExeResult res = run({"/SDTAWRB", "C:\\DATA", "C:\\DATA\\DATA.MST", "C:\\DATA\\OUT.TXT"});
        EXPECT_EQ(res.status, 0) << c.read("data/OUT.TXT");
    }
    EXPECT_TRUE(c.exists("data/DATA.MST") && c.exists("data/OUT.TXT"));
}

TEST_P(Modes, AReportMadeInASubdirectoryOfTheTreeFindsThatDirectoryAsRecorded) {
    // The report is made before the walk lists its directory, whose time it
    // changes: the listing shows the time from before, as it was recorded.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    // A time 400 days back cannot be mistaken for the moment the report is made. The compare below
    // leaves out E, so directory dates do count and a moved one would end it with 2.
    std::filesystem::last_write_time(c.path() + "/data/src", long_ago);
    ASSERT_EQ(run({"/MX", "C:\\DATA", "D:\\DATA.MST"}).status, 3);
    ExeResult res = run({"/SDTAWB", "C:\\DATA", "D:\\DATA.MST", "C:\\DATA\\SRC\\OUT.TXT"});
    EXPECT_EQ(res.status, 0) << c.read("data/src/OUT.TXT");
    EXPECT_TRUE(c.exists("data/src/OUT.TXT"));
}

TEST_P(Modes, AnotherNameOfTheMasterFileIsTheRunsOwnAndACopyIsKept) {
    // A second name of the master file in the tree is the master file: never
    // reported or removed. A copy of its bytes is an extra that R keeps, so
    // comparing with a copy never deletes the original kept in the tree.
    ASSERT_EQ(run({"/MX", "C:\\DATA", "C:\\DATA.MST"}).status, 3);
    // The link is made after the create, so the master file has no entry for it: only recognising
    // it as the same file keeps it from being an extra that R deletes.
    ASSERT_EQ(link((c / "DATA.MST").c_str(), (c / "data/second.mst").c_str()), 0);
    ExeResult res = run({"/SDTAWRB", "C:\\DATA", "C:\\DATA.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 0) << d.read("OUT.TXT");
    EXPECT_TRUE(c.exists("data/second.mst"));
    EXPECT_EQ(d.read("OUT.TXT").find(name("second.mst")), std::string::npos) << d.read("OUT.TXT");

    // A copy is a separate file with equal bytes, so it does count as an extra and the status is
    // 2, but the report says why it was kept.
    std::filesystem::copy_file(c / "DATA.MST", c / "data/copy.mst");
    res = run({"/SDTAWRB", "C:\\DATA", "C:\\DATA.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2);
    EXPECT_TRUE(c.exists("data/copy.mst"));
    EXPECT_NE(d.read("OUT.TXT").find("Kept file C:\\DATA\\" + name("copy.mst") + " (the master file)\r\n"),
              std::string::npos)
        << d.read("OUT.TXT");
}

// The count of names a run did not check stands below the prompt's line
// in lines of at most 80 columns.
TEST_P(Modes, TheNamesNotCheckedAreToldInLinesOfEightyColumns) {
    // The DOS build counts both of these names as not checked, the other build only one, hence the
    // singular wording below.
    c.write("data/a name far too long for DOS.txt", "x");
    c.write("data/no:colon", "x");
    ExeResult res = run({"/MX", "C:\\DATA", "D:\\DATA.MST"});
    ASSERT_EQ(res.status, 3);
    const std::string program = GetParam().dos ? "travo-dos" : "travo-os2";
    const std::string count = GetParam().dos ? "2 names" : "1 name";
    const std::string what = GetParam().dos ? "them" : "it";
    EXPECT_EQ(res.err, program + ": " + count + " not checked:\n" + program + ": this build cannot hold " + what +
                           " or the master file cannot carry " + what + "\n");
    // Measures each line without its newline; the longest, the DOS build's second, comes to 75
    // columns.
    for (size_t at = 0, end; (end = res.err.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 80u) << res.err.substr(at, end - at);
}

INSTANTIATE_TEST_SUITE_P(Executables, Modes, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
