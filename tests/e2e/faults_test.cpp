/*
 * Runs the real executables against temporary directories that stand for drives C, D and R, and
 * checks what is left after a full disk, odd names, very large trees and two runs at once. Each
 * test first creates a master file from a tree, changes the tree or sets a limit, and then
 * compares. The exit status gives the result: 3 for a master file made, 0 for no change, 2 for
 * changes and 1 for a failure. R is the fast drive and must be empty once a run is over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "e2e/executables.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"

namespace travo::test {
namespace {

class Faults : public testing::TestWithParam<Exe> {
protected:
    Faults() { drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO"; }
    ExeResult run(const std::vector<std::string>& args, long limit = 0) {
        return run_exe(GetParam().path, args, {{"TRAVO_DRIVES", drives}}, c.path(), scratch.path(), limit);
    }
    bool ram_disk_empty() const { return std::filesystem::is_empty(r.path()); }
    std::string message(const ExeResult& res) { return res.cells(15, 20, 42); }
    TempDir c, d, r, scratch;
    std::string drives;
};

TEST_P(Faults, AFullDiskWhileTheMasterFileIsWrittenIsAFailure) {
    // The limit leaves room for the screen file the test reads.
    for (int i = 0; i < 400; ++i) c.write("t/F" + std::to_string(i) + ".TXT", "x");
    // An entry takes 40 bytes with its line end, so 400 files make a master file of about 16000
    // bytes, more than the limit lets through.
    ExeResult res = run({"/MX", "C:\\T", "D:\\T.MST"}, 8000);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(message(res), "ERROR - Unable to create master file.     ");
}

TEST_P(Faults, AFullDiskWhileTheReportIsWrittenIsAFailure) {
    c.mkdir("t");
    // Made while the tree is still empty, so the master file and its working copy stay small
    // enough. The 400 files added next are all extras, and it is the report on them that outgrows
    // the limit.
    ASSERT_EQ(run({"/MX", "C:\\T", "D:\\T.MST"}).status, 3);
    for (int i = 0; i < 400; ++i) c.write("t/F" + std::to_string(i) + ".TXT", "x");
    ExeResult res = run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"}, 8000);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(message(res), "ERROR - Unable to write output file.      ");
    EXPECT_TRUE(ram_disk_empty());
    // Extras are to be removed under /R, but the failed report ends the run with the file still in
    // place.
    EXPECT_TRUE(c.exists("t/F0.TXT"));
}

TEST_P(Faults, AWorkingCopyThatCannotBeWholeIsNeverRead) {
    for (int i = 0; i < 400; ++i) c.write("t/F" + std::to_string(i) + ".TXT", "x");
    ASSERT_EQ(run({"/MX", "C:\\T", "D:\\T.MST"}).status, 3);
    c.write("t/EXTRA.TXT", "x");
    // Here the master file is already large, so the copy to the fast drive is what fails.
    // EXTRA.TXT is not in it and would be removed if the compare went ahead.
    ExeResult res = run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"}, 8000);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(message(res), "ERROR - Unable to open temporary file.    ");
    EXPECT_TRUE(ram_disk_empty());
    EXPECT_TRUE(c.exists("t/EXTRA.TXT"));
}

TEST_P(Faults, NamesOfEveryByteRoundTripOrAreSkippedAlike) {
    c.mkdir("t");
    for (int b = 1; b < 256; ++b) {
        // Zero and the slash are the two bytes that a file name on the host cannot hold.
        if (b == '/') continue;
        std::ofstream(c / ("t/" + std::string("n") + static_cast<char>(b) + "x")).put('x');
        std::ofstream(c / ("t/" + std::string(1, static_cast<char>(b)) + "lead")).put('x');
    }
    std::ofstream(c / ("t/" + std::string(255, 'L'))).put('l');
    ASSERT_EQ(run({"/MX", "C:\\T", "D:\\T.MST"}).status, 3);
    ExeResult res = run({"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"});
    // Create and compare must treat each name the same way. One that was written by the first and
    // skipped by the second, or the reverse, would be a change and give status 2.
    EXPECT_EQ(res.status, 0) << d.read("OUT.TXT");
}

TEST_P(Faults, DeepTreesAndLargeDirectoriesCompareUnchanged) {
    std::string deep = "t";
    for (int i = 0; i < 200; ++i) deep += "/d";
    c.write(deep + "/LEAF.TXT", "leaf");
    c.mkdir("t/big");
    for (int i = 0; i < 100000; ++i) std::ofstream(c / ("t/big/F" + std::to_string(i)));
    ASSERT_EQ(run({"/MX", "C:\\T", "D:\\T.MST"}).status, 3);
    ExeResult res = run({"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 0);
    std::string report = d.read("OUT.TXT");
    // The DOS build takes the chain only as deep as its 79-character paths reach.
    if (!GetParam().dos) {
        // 200 nested directories, LEAF.TXT, big and its 100000 files. The top directory itself is
        // not counted.
        EXPECT_NE(report.find("Items : 100202"), std::string::npos) << report.substr(report.size() - 200);
    }
}

TEST_P(Faults, TwoComparesAtOnceOnOneFastDriveKeepTheirWorkingFilesApart) {
    for (int i = 0; i < 3000; ++i) c.write("t/F" + std::to_string(i) + ".TXT", "x");
    ASSERT_EQ(run({"/MX", "C:\\T", "D:\\T.MST"}).status, 3);
    c.write("t/EXTRA.TXT", "x");
    TempDir scratch2;
    ExeResult a, b;
    std::thread other([&] {
        b = run_exe(GetParam().path, {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\B.TXT"}, {{"TRAVO_DRIVES", drives}},
                    c.path(), scratch2.path());
    });
    // With /N the report of this run is a working file too. Had the runs shared names, one could
    // read or delete what the other needs; each must find the single extra.
    a = run({"/SDTAWB", "C:\\T", "D:\\T.MST", "/N"});
    other.join();
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(b.status, 2);
    std::string report = d.read("B.TXT");
    EXPECT_NE(report.find("Missing :   0  Miscompares :   0  Extras :   1"), std::string::npos) << report;
    EXPECT_TRUE(ram_disk_empty());
}

INSTANTIATE_TEST_SUITE_P(Executables, Faults, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
