/*
 * Runs whole compares on a fake platform and checks what happens once the differences are known:
 * extras are removed, working files are cleared, write errors end the run and the report is shown.
 * A compare test adds files, writes a master file and sets limits or faults before it calls run(),
 * because the run reads them from the platform. It then checks the exit status (0 for no
 * differences, 2 for findings, 1 for a failed run), the report text and the platform's own logs.
 * The last test calls view_output directly, with a stream whose length it chooses.
 */
#include <gtest/gtest.h>

#include "compare/compare.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// The master file records only KEEP.TXT and the directory OLDDIR. That leaves six extras: NEW.TXT,
// NEWDIR, INNER, DEEP.TXT, X.TXT and EXTRA.TXT. Tests below depend on that count and on the order
// in which the extras are reported, so a file added here changes their expected text.
struct Tree : CompareRun {
    Tree() {
        p.add_file("C:\\T\\KEEP.TXT", "k");
        p.add_file("C:\\T\\NEW.TXT", "n");
        p.add_file("C:\\T\\NEWDIR\\INNER\\DEEP.TXT", "d");
        p.add_file("C:\\T\\NEWDIR\\X.TXT", "x");
        p.add_file("C:\\T\\OLDDIR\\EXTRA.TXT", "e");
    }
    // OLDDIR is recorded with an empty listing, so the directory itself matches while EXTRA.TXT
    // inside it does not. Its end marker comes before that of the root, since a directory's
    // listing is closed before its parent's.
    std::string listing() {
        return "!SUBTREE!\n" + dots() + entry("KEEP.TXT", 1, 10190, 120000, 0x20) + dir_entry("OLDDIR") + dots() +
               end_of("C:\\T\\OLDDIR\\") + end_of("C:\\T\\");
    }
};

TEST(RemoveExtras, RemovesNestedContentBeforeItsDirectoryAndKeepsWhatMatched) {
    Tree t;
    FakeNode& locked = *t.p.find("C:\\T\\NEWDIR\\X.TXT");
    // One file that cannot be deleted also keeps its directory: NEWDIR is still not empty when its
    // turn comes, so two lines of the report say "Unable", while INNER beside the file still goes.
    locked.undeletable = true;
    t.master(t.listing());
    EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    std::string r = t.body();
    // Skips the two newlines before the first removal line, so that the text starts at "Removed".
    std::string removal = r.substr(r.find("\n\nRemoved") + 2);
    // The cut falls on the newline of the blank line before the summary, so the last removal line
    // keeps its own newline.
    EXPECT_EQ(removal.substr(0, removal.find("\nTRAVO compare")),
              "Removed file C:\\T\\NEW.TXT\n"
              "Removed file C:\\T\\NEWDIR\\INNER\\DEEP.TXT\n"
              "Removed directory C:\\T\\NEWDIR\\INNER\n"
              "Unable to remove file C:\\T\\NEWDIR\\X.TXT\n"
              "Unable to remove directory C:\\T\\NEWDIR\n"
              "Removed file C:\\T\\OLDDIR\\EXTRA.TXT\n");
    EXPECT_NE(t.p.find("C:\\T\\KEEP.TXT"), nullptr);
    // OLDDIR is empty by now but stays, because the master file records it.
    EXPECT_NE(t.p.find("C:\\T\\OLDDIR"), nullptr);
    EXPECT_NE(t.p.find("C:\\T\\NEWDIR\\X.TXT"), nullptr);
}

TEST(RemoveExtras, NeverReportsOrRemovesTheReportOrTheMasterFileInTheTree) {
    Tree t;
    // The report overwrites a file that was already in the tree, so the compare meets its own
    // output among the entries of C:\T.
    t.p.add_file("C:\\T\\OUT.TXT", "old report");
    // An older master file may have recorded itself: that entry is passed over.
    std::string listing = t.listing();
    listing.insert(listing.find("KEEP.TXT"), entry("M.MST", 7, 10190, 120000, 0x20));
    t.master(listing, "C:\\T\\M.MST");
    EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "C:\\T\\M.MST", "C:\\T\\OUT.TXT"}), 2);
    std::string r = t.body("C:\\T\\OUT.TXT");
    // The whole report is searched, so the names may appear neither as extras, nor as changes, nor
    // in removal lines.
    EXPECT_EQ(r.find("OUT.TXT"), std::string::npos) << r;
    EXPECT_EQ(r.find("M.MST"), std::string::npos) << r;
    EXPECT_NE(r.find("Removed file C:\\T\\NEW.TXT"), std::string::npos);
    EXPECT_NE(r.find("TRAVO compare summary"), std::string::npos);  // the report is whole
    EXPECT_TRUE(t.p.find("C:\\T\\M.MST"));
    EXPECT_FALSE(t.p.find("C:\\T\\NEW.TXT"));

    Tree spelt;  // the same file by another spelling of its path
    spelt.p.add_file("C:\\T\\OUT.TXT", "old report");
    spelt.master(spelt.listing());
    // The tree is given with a trailing slash and the report through "..", so comparing the path
    // strings alone would not show that OUT.TXT is the report. If it were taken for an extra, the
    // run would delete its own output.
    EXPECT_EQ(spelt.run({"/SDTAWRB", "C:\\T/", "D:\\M.MST", "C:\\T\\..\\T\\OUT.TXT"}), 2);
    EXPECT_TRUE(spelt.p.find("C:\\T\\OUT.TXT"));
}

TEST(RemoveExtras, NothingGoesWhenTheMasterFileEndedEarly) {
    Tree t;
    std::string cut = t.listing();
    // The last DIRECTORYEND belongs to the root. Each entry and the end of OLDDIR are still there,
    // so only the root's missing end tells that the list may be incomplete.
    cut = cut.substr(0, cut.rfind("DIRECTORYEND"));  // an interrupted create
    t.master(cut);
    EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    // The one deletion is the working copy of the master file on E:. The removal of extras is
    // logged apart, in removed.
    EXPECT_TRUE(t.p.deleted.size() == 1 && t.p.deleted[0] == "E:\\AA.AAA");
    EXPECT_TRUE(t.p.removed.empty());
    EXPECT_NE(t.body().find("\n\nExtras not removed: master file ended prematurely.\n\nTRAVO compare summary"),
              std::string::npos);
}

TEST(RemoveExtras, TheUsersLimitStopsAllRemovalsOrListsThemForADryRun) {
    // The limit is inclusive: with six extras, 5 stops all removals rather than allowing the first
    // five, and 6 lets them all go. A limit of 0 lists what would be removed, in the order of a
    // real removal, and touches nothing.
    struct Case {
        long limit;
        bool removes;
        const char* says;
    };
    // Six extras: NEW.TXT, NEWDIR with INNER, DEEP.TXT and X.TXT, EXTRA.TXT.
    for (const Case& c : {Case{5, false, "\n\nExtras not removed: more than 5 extras.\n\nTRAVO compare summary"},
                          Case{6, true, "\n\nRemoved file C:\\T\\NEW.TXT\n"},
                          Case{0, false,
                               "\n\nWould remove file C:\\T\\NEW.TXT\n"
                               "Would remove file C:\\T\\NEWDIR\\INNER\\DEEP.TXT\n"
                               "Would remove directory C:\\T\\NEWDIR\\INNER\n"
                               "Would remove file C:\\T\\NEWDIR\\X.TXT\n"
                               "Would remove directory C:\\T\\NEWDIR\n"
                               "Would remove file C:\\T\\OLDDIR\\EXTRA.TXT\n\nTRAVO compare"}}) {
        Tree t;
        t.p.max_remove = c.limit;
        t.master(t.listing());
        EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
        EXPECT_NE(t.body().find(c.says), std::string::npos) << c.limit << "\n" << t.body();
        EXPECT_EQ(t.p.removed.empty(), !c.removes) << c.limit;
        EXPECT_EQ(t.p.find("C:\\T\\NEW.TXT") != nullptr, !c.removes) << c.limit;
        // The platform gets one message when the limit held the removals back, and none when they
        // went ahead.
        EXPECT_EQ(t.p.told.size(), c.removes ? 0u : 1u) << c.limit;
    }
}

TEST(RemoveExtras, WhatPredatesTheMasterFileIsKeptAndSaysSo) {
    Tree t;
    t.p.find("C:\\T\\NEW.TXT")->predates = true;
    t.master(t.listing());
    // Well above the six extras, so the limit cannot be what keeps NEW.TXT.
    t.p.max_remove = 100;
    EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    std::string r = t.body();
    EXPECT_NE(r.find("Kept file C:\\T\\NEW.TXT (there before the master file was written)\n"), std::string::npos) << r;
    // The age is judged against the master file named on the command line, not against its working
    // copy on E:.
    EXPECT_EQ(t.p.kept_older_than, "D:\\M.MST");
}

TEST(RemoveExtras, AReportThatCannotTakeARemovalLineStopsTheRemovals) {
    Tree t;
    t.master(t.listing());
    // Room for the report up to the first removal line, not for it.
    Tree plain;
    // The same compare without R writes the same report up to the summary, which stands where the
    // first removal line would go.
    plain.master(plain.listing());
    plain.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
    const std::string whole = plain.p.content("C:\\OUT.TXT");
    ASSERT_NE(whole.find("\r\nTRAVO compare summary"), std::string::npos);
    // The limit counts bytes. Adding 2 steps over the CR and LF of the blank line, so the budget
    // is used up exactly where the next line starts.
    t.p.fail_writes_after = static_cast<long>(whole.find("\r\nTRAVO compare summary")) + 2;
    EXPECT_EQ(t.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 1);
    EXPECT_NE(t.p.content("C:\\OUT.TXT").find("Extra File"), std::string::npos);  // the report got that far
    // Cleaning up the working copy is allowed here; the deletion of anything else would mean that
    // an extra went without a line in the report.
    EXPECT_TRUE(t.p.deleted.empty() || t.p.deleted == std::vector<std::string>{"E:\\AA.AAA"});
    EXPECT_TRUE(t.p.removed.empty());
    EXPECT_NE(t.p.find("C:\\T\\NEW.TXT"), nullptr);
}

TEST(RemoveExtras, WithNoExtrasTheSummaryFollowsTheChangeLine) {
    CompareRun c;
    c.p.add_file("C:\\T\\A.TXT", "a");
    // The recorded size is 2 and the file holds one byte, which gives one change and no extras. No
    // removal section may then stand between the change line and the summary.
    c.master("!NOTREE!\n" + dots() + entry("A.TXT", 2, 10190, 120000, 0x20) + end_of("C:\\T\\"));
    EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    EXPECT_NE(c.body().find("1 change(s) found in C:\\T\\\n\nTRAVO compare summary"), std::string::npos);
}

// Without subdirectories in the master file, an extra directory is refused
// as a file is, with the reason it is: nothing below it was compared.
TEST(RemoveExtras, AnExtraDirectoryUnderANoTreeMasterFileIsRefusedAsADirectory) {
    CompareRun c;
    c.p.add_file("C:\\T\\A.TXT", "a");
    c.p.add_file("C:\\T\\NEW DIR\\IN.TXT", "in");
    c.master("!NOTREE!\n" + dots() + entry("A.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\"));
    // The entry's 10190 and 120000 are 1 January 1990 and 12:00:00. With the same values on the
    // file, A.TXT matches and the findings come from NEW DIR alone.
    c.p.find("C:\\T\\A.TXT")->date = dos_date(1990, 1, 1);
    c.p.find("C:\\T\\A.TXT")->time = dos_time(12, 0, 0);
    EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    // The report line says "file" for the directory too; the reason goes to the platform as a
    // separate message.
    EXPECT_NE(c.body().find("Unable to remove file C:\\T\\NEW DIR\n"), std::string::npos) << c.body();
    EXPECT_EQ(c.p.told, (std::vector<std::string>{
                            "C:\\T\\NEW DIR not removed: a directory, and the master file records no subdirectories"}));
    EXPECT_NE(c.p.find("C:\\T\\NEW DIR\\IN.TXT"), nullptr);
    EXPECT_TRUE(c.p.removed.empty());
}

TEST(WorkingFiles, AreNeitherExtrasNorRemovedAndAreGoneAtTheEnd) {
    CompareRun c;
    c.p.add_file("E:\\A.TXT", "a");
    c.master("!NOTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + end_of("E:\\"));
    EXPECT_EQ(c.run({"/SDTAWRB", "E:\\", "D:\\M.MST", "/N"}), 0);
    // AA.AAA is the working copy of the master file and AA.AAB the report that /N keeps off the
    // command line. Both lie in the root of the compared tree, so status 0 shows that they were
    // not counted as extras.
    EXPECT_EQ(c.p.deleted, (std::vector<std::string>{"E:\\AA.AAA", "E:\\AA.AAB"}));
    EXPECT_EQ(c.p.find("E:\\AA.AAA"), nullptr);
    EXPECT_EQ(c.p.find("E:\\AA.AAB"), nullptr);
    EXPECT_EQ(slot_text(c.p, 17, 9, 32), std::string(32, ' '));  // no path shown for /N
}

TEST(WorkingFiles, AFileOfAWorkingFilesNameElsewhereIsAnExtra) {
    // The names are predictable: one placed elsewhere must not hide.
    CompareRun c;
    c.p.add_file("E:\\A.TXT", "a");
    c.p.add_file("E:\\SUB\\AA.AAA", "hidden?");
    c.master("!SUBTREE!\n" + entry("A.TXT", 1, 10190, 120000, 0x20) + dir_entry("SUB") + dots() + end_of("E:\\SUB\\") +
             end_of("E:\\"));
    EXPECT_EQ(c.run({"/SDTAWRB", "E:\\", "D:\\M.MST", "/N"}), 2);
    // The count is 1 because only the file in SUB is an extra; the working files in the root of E:
    // are left out by their full path, not by name.
    EXPECT_EQ(c.rs.counts.extras, 1);
    EXPECT_EQ(c.p.find("E:\\SUB\\AA.AAA"), nullptr);  // removed as the extra it is
    EXPECT_EQ(c.p.find("E:\\AA.AAA"), nullptr);       // and the working copy gone
}

TEST(WorkingFiles, AMasterFileOnTheFastDriveIsReadInPlaceAndKept) {
    CompareRun c;
    c.p.add_file("C:\\T\\A.TXT", "a");
    c.master("!NOTREE!\n" + dots() + entry("A.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\"), "E:\\M.MST");
    EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "E:\\M.MST", "C:\\OUT.TXT"}), 0);
    EXPECT_TRUE(c.p.deleted.empty());
    // Copying a master file to E: runs a command, so an empty list shows that no copy was made. A
    // clean-up that took M.MST for a working copy would delete the user's file.
    EXPECT_TRUE(c.p.commands.empty());
    EXPECT_NE(c.p.find("E:\\M.MST"), nullptr);
}

TEST(Report, AFailedWriteEndsTheRunAsAFailure) {
    // The master file lists nothing, so the forty files are all extras and the report outgrows the
    // largest limit. The limits make a write fail at the very first byte and at two later points.
    for (long limit : {0L, 600L, 1200L}) {
        CompareRun c;
        for (int i = 0; i < 40; ++i) c.p.add_file("C:\\T\\F" + std::to_string(i) + ".TXT", "x");
        c.master("!NOTREE!\n" + end_of("C:\\T\\"));
        c.p.fail_writes_after = limit;
        EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 1) << limit;
        // The expected text is padded with blanks to 42 characters, so remains of a longer message
        // on the same line would fail the test.
        EXPECT_EQ(c.status_line(), "ERROR - Unable to write output file.      ") << limit;
        EXPECT_EQ(c.p.find("E:\\AA.AAA"), nullptr);
    }
}

TEST(Report, MissingOutputDirectoryIsAnError) {
    CompareRun c;
    c.p.add_file("C:\\T\\A.TXT", "a");
    c.master("!NOTREE!\n" + end_of("C:\\T\\"));
    EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\NODIR\\OUT.TXT"}), 1);
    EXPECT_EQ(c.status_line(), "ERROR - Unable to open output file.       ");
    // The error must not leave the working copy behind.
    EXPECT_EQ(c.p.find("E:\\AA.AAA"), nullptr);
}

TEST(Report, MissingMasterFileIsAnErrorWithoutACopy) {
    CompareRun c;
    c.p.add_dir("C:\\T");
    EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "D:\\NONE.MST", "C:\\OUT.TXT"}), 1);
    EXPECT_EQ(c.status_line(), "ERROR - Unable to open master file.       ");
    // The missing file is noticed before the copy command would run.
    EXPECT_TRUE(c.p.commands.empty());
}

// A channel that reports a chosen length and holds no data, so the paging limit can be tested
// without writing a report of that size.
class LengthOf : public ByteChannel {
public:
    explicit LengthOf(int64_t n) : n_(n) {}
    long read(char*, size_t) override { return 0; }
    bool write(const char*, size_t) override { return true; }
    int64_t length() override { return n_; }
    bool close() override { return true; }

private:
    int64_t n_;
};

TEST(ViewOutput, PagesAReportOfUpTo10240MeasuredBytes) {
    // 10240 is the last length that is paged and 10241 the first that is not. Lengths of -1 and 0
    // are paged as well.
    for (auto [length, paged] : {std::pair{10240L, true}, {10241L, false}, {-1L, true}, {0L, true}}) {
        FakePlatform p(dos_traits());
        RunState rs;
        rs.platform = &p;
        rs.asked.form = &p.traits();
        rs.asked.output_path = "C:\\OUT.TXT";
        // The stream owns the channel, and the run state owns the stream; view_output must have
        // let go of it by the time it returns.
        rs.held.output_fp = std::make_unique<TextStream>(std::make_unique<LengthOf>(length), OpenMode::Write);
        view_output(*rs.platform, rs.asked, rs.held);
        EXPECT_EQ(p.commands.back(), paged ? "TYPE C:\\OUT.TXT | MORE" : "TYPE C:\\OUT.TXT") << length;
        EXPECT_FALSE(rs.held.output_fp);
    }
}

}  // namespace
}  // namespace travo::test
