#include <gtest/gtest.h>

#include "base/shade.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// A tree C:\T with one file A.TXT (size 5, 1 January 1990 12:00:00, archive).
struct Walk : CompareRun {
    Walk() {
        p.add_dir("C:\\T");
        p.add_file("C:\\T\\A.TXT", "12345");
    }
    // The listing is what stands between the header and the root's end marker, which is added
    // here. Callers put in nested end markers themselves but leave out the root's, and a test that
    // needs a file cut short has to call master() and run() directly.
    int compare(const std::string& options, const std::string& listing, const std::string& header = "!NOTREE!\n") {
        master(header + listing + end_of("C:\\T\\"));
        return run({options, "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
    }
};

// 10190 is 010190, day first, without its leading zero: C++ would read a number that starts with 0
// as octal and reject the 9. The last number holds the mode bits; 0x20 appears as A in the reports
// below and 0x10 as D.
const std::string kA = entry("A.TXT", 5, 10190, 120000, 0x20);

TEST(CompareWalk, AnUnchangedTreeMatchesEverything) {
    Walk w;
    EXPECT_EQ(w.compare("/SDTAB", dots() + kA), 0);
    EXPECT_EQ(w.body(),
              "Checking C:\\T\\\n\nTRAVO compare summary :\n"
              "                       Items :   3      Matches :   3\n"
              "                Missing :   0  Miscompares :   0  Extras :   0\n\n");
    EXPECT_EQ(w.status_line(), "Compare completed, no changes found.      ");
    EXPECT_EQ(w.p.keys_read, 0);  // nothing to show: no key is awaited
}

TEST(CompareWalk, EachPropertyIsComparedOnlyWhenAsked) {
    struct Case {
        const char* options;
        std::string master_line;
        int status;
    } cases[] = {
        {"/DTAB", entry("A.TXT", 6, 10190, 120000, 0x20), 0},  {"/SDTAB", entry("A.TXT", 6, 10190, 120000, 0x20), 2},
        {"/STAB", entry("A.TXT", 5, 20190, 120000, 0x20), 0},  {"/SDAB", entry("A.TXT", 5, 10190, 120002, 0x20), 0},
        {"/SDTB", entry("A.TXT", 5, 10190, 120000, 0x21), 0},  {"/SDTAB", entry("A.TXT", 5, 10190, 120000, 0x21), 2},
        {"/SDTB", entry("A.TXT", 5, 10190, 120000, 0x10), 2},   // a file never passes as a directory
        {"/SDTAB", entry("a.txt", 5, 10190, 120000, 0x20), 0},  // names match without regard to case
    };
    for (const Case& c : cases) {
        Walk w;
        EXPECT_EQ(w.compare(c.options, dots() + c.master_line), c.status) << c.options << " " << c.master_line;
    }
}

// Kind is part of the match, so one shared name gives two changes. The missing entry comes first,
// because an extra can be known only after the listing of its level has been read to the end.
TEST(CompareWalk, AFileAndADirectoryOfOneNameAreMissingAndExtra) {
    Walk w;
    EXPECT_EQ(w.compare("/SDTAWB", entry("A.TXT", 0, 10190, 120000, 0x10)), 2);
    // The cut drops the blank line before the summary but keeps the line end of the last change
    // line.
    EXPECT_EQ(w.body().substr(0, w.body().find("\nTRAVO")),
              "Checking C:\\T\\\n"
              "Missing Directory :    C:\\T\\A.TXT\n"
              "      Master -                 Date : 010190  Time : 120000  Mode : -D----\n"
              "Extra File :           C:\\T\\A.TXT\n"
              "      Actual - Size :       5  Date : 010190  Time : 120000  Mode : A-----\n"
              "2 change(s) found in C:\\T\\\n");
}

TEST(CompareWalk, ExcludeDsIgnoresDirectoryDatesButNotFileDates) {
    Walk w;
    w.p.add_dir("C:\\T\\SUB");
    std::string listing = dots() + entry("A.TXT", 5, 20190, 120000, 0x20) + entry("SUB", 0, 311299, 235958, 0x10);
    EXPECT_EQ(w.compare("/SDTAEB", listing), 2);
    EXPECT_EQ(w.rs.counts.miscompares, 1);
    EXPECT_EQ(w.rs.counts.matches, 3);
    EXPECT_NE(w.body().find("Mismatched File :      C:\\T\\A.TXT"), std::string::npos);
}

TEST(CompareWalk, DotsCountUnlessSuppressed) {
    Walk w;
    EXPECT_EQ(w.compare("/SDTAB", entry(".", 0, 20190, 120000, 0x10) + dir_entry("..") + kA), 2);
    EXPECT_NE(w.body().find("Mismatched Directory : C:\\T\\.\n"), std::string::npos);
    Walk quiet;
    EXPECT_EQ(quiet.compare("/SDTAWB", entry(".", 0, 20190, 120000, 0x10) + kA), 0);
    EXPECT_EQ(quiet.rs.counts.items, 1);  // ".." unclaimed but silent too
}

TEST(CompareWalk, AMismatchedDirectoryIsStillDescended) {
    Walk w;
    w.p.add_file("C:\\T\\SUB\\B.TXT", "b");
    // A directory's contents follow its own entry at once and run to its end marker. 0x12 adds the
    // H bit to D, so SUB differs in mode, while B.TXT below it is recorded with size 2 against the
    // real 1.
    std::string listing = dots() + kA + entry("SUB", 0, 10190, 120000, 0x12) + dots() +
                          entry("B.TXT", 2, 10190, 120000, 0x20) + end_of("C:\\T\\SUB\\");
    EXPECT_EQ(w.compare("/SDTAWB", listing, "!SUBTREE!\n"), 2);
    // Each level counts its own changes: the parent's 1 is SUB itself, without B.TXT. The parent's
    // line comes last because its level is not finished until the one below is.
    EXPECT_EQ(w.body().substr(0, w.body().find("\nTRAVO")),
              "Checking C:\\T\\\n"
              "Mismatched Directory : C:\\T\\SUB\n"
              "      Master -                 Date : 010190  Time : 120000  Mode : -D--H-\n"
              "      Actual -                 Date : 010190  Time : 120000  Mode : -D----\n"
              "Checking C:\\T\\SUB\\\n"
              "Mismatched File :      C:\\T\\SUB\\B.TXT\n"
              "      Master - Size :       2  Date : 010190  Time : 120000  Mode : A-----\n"
              "      Actual - Size :       1  Date : 010190  Time : 120000  Mode : A-----\n"
              "1 change(s) found in C:\\T\\SUB\\\n"
              "1 change(s) found in C:\\T\\\n");
}

TEST(CompareWalk, AMissingSubtreeReportsEveryNestedEntryUnderItsPath) {
    Walk w;
    std::string listing = dots() + kA + dir_entry("GONE") + dots() + entry("X.C", 1, 10190, 120000, 0x20) +
                          dir_entry("DEEP") + dots() + entry("Y.C", 2, 10190, 120000, 0x20) +
                          end_of("C:\\T\\GONE\\DEEP\\") + end_of("C:\\T\\GONE\\") + dir_entry("EMPTY") +
                          end_of("C:\\T\\EMPTY\\");
    EXPECT_EQ(w.compare("/SDTAWB", listing, "!SUBTREE!\n"), 2);
    EXPECT_EQ(w.body().substr(0, w.body().find("\nTRAVO")),
              "Checking C:\\T\\\n"
              "Missing Directory :    C:\\T\\GONE\n"
              "      Master -                 Date : 010190  Time : 120000  Mode : -D----\n"
              "Missing File :         C:\\T\\GONE\\X.C\n"
              "      Master - Size :       1  Date : 010190  Time : 120000  Mode : A-----\n"
              "Missing Directory :    C:\\T\\GONE\\DEEP\n"
              "      Master -                 Date : 010190  Time : 120000  Mode : -D----\n"
              "Missing File :         C:\\T\\GONE\\DEEP\\Y.C\n"
              "      Master - Size :       2  Date : 010190  Time : 120000  Mode : A-----\n"
              "Missing Directory :    C:\\T\\EMPTY\n"
              "      Master -                 Date : 010190  Time : 120000  Mode : -D----\n"
              "5 change(s) found in C:\\T\\\n");
    EXPECT_EQ(w.rs.counts.items, 6);  // the dots do not count under W
    EXPECT_EQ(w.rs.counts.missing, 5);
}

TEST(CompareWalk, WithoutSubtreeMissingDirectoriesComeAlone) {
    Walk w;
    std::string listing = dots() + kA + dir_entry("GONE");
    EXPECT_EQ(w.compare("/SDTAWB", listing), 2);
    EXPECT_EQ(w.rs.counts.missing, 1);
}

TEST(CompareWalk, AnEmptyListingMakesEveryEntryExtra) {
    Walk w;
    w.p.add_file("C:\\T\\NEW\\N.TXT", "n");
    // The listing is empty but the root's end marker is still added, so this is a whole master
    // file that records nothing.
    EXPECT_EQ(w.compare("/SDTAWB", "", "!SUBTREE!\n"), 2);
    // An extra directory is reported before its contents, which count in the level above it, hence
    // 3.
    EXPECT_EQ(w.body().substr(0, w.body().find("\nTRAVO")),
              "Checking C:\\T\\\n"
              "Extra File :           C:\\T\\A.TXT\n"
              "      Actual - Size :       5  Date : 010190  Time : 120000  Mode : A-----\n"
              "Extra Directory :      C:\\T\\NEW\n"
              "      Actual -                 Date : 010190  Time : 120000  Mode : -D----\n"
              "Extra File :           C:\\T\\NEW\\N.TXT\n"
              "      Actual - Size :       1  Date : 010190  Time : 120000  Mode : A-----\n"
              "3 change(s) found in C:\\T\\\n");
}

TEST(CompareWalk, ExtrasWithoutSubtreeAreTheDirectoryAlone) {
    Walk w;
    w.p.add_file("C:\\T\\NEW\\N.TXT", "n");
    EXPECT_EQ(w.compare("/SDTAB", dots() + kA), 2);
    EXPECT_EQ(w.rs.counts.extras, 1);
    EXPECT_NE(w.body().find("Extra Directory :      C:\\T\\NEW\n"), std::string::npos);
}

TEST(CompareWalk, ExtraDotsInsideAnExtraDirectoryCountWithoutW) {
    Walk w;
    w.p.add_dir("C:\\T\\NEW");
    EXPECT_EQ(w.compare("/SDTAB", dots() + kA, "!SUBTREE!\n"), 2);
    EXPECT_EQ(w.rs.counts.extras, 3);
    EXPECT_NE(w.body().find("Extra Directory :      C:\\T\\NEW\\..\n"), std::string::npos);
}

TEST(CompareWalk, AFileCutAfterANestedEndMarkerEndsEveryLevel) {
    Walk w;
    w.p.add_file("C:\\T\\SUB\\B.TXT", "b");
    w.p.add_file("C:\\T\\Z.TXT", "z");
    w.master("!SUBTREE!\n" + dots() + kA + dir_entry("SUB") + dots() + end_of("C:\\T\\SUB\\"));
    EXPECT_EQ(w.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    EXPECT_EQ(w.rs.counts.extras, 2);  // B.TXT below, Z.TXT above
    EXPECT_FALSE(w.rs.held.master.whole);
    EXPECT_NE(w.body().find("1 change(s) found in C:\\T\\SUB\\\n"), std::string::npos);
}

TEST(CompareWalk, CommentsBetweenEntriesChangeNothing) {
    Walk w;
    EXPECT_EQ(
        w.compare("/SDTAB", "// a comment with " + std::string(500, 'w') + " words\n" + dots() + "//another\n" + kA),
        0);
    EXPECT_EQ(w.rs.counts.items, 3);
}

TEST(CompareWalk, DuplicateNamesTakeTheFirstNodeThatPasses) {
    // A case-sensitive host may hold a.txt and A.TXT side by side.
    CompareRun c(os2_traits());
    c.p.add_dir("C:\\T");
    for (int i = 0; i < 20; ++i) c.p.add_file("C:\\T\\F" + std::to_string(i), "");
    c.p.add_file("C:\\T\\a.txt", "1");
    c.p.add_file("C:\\T\\A.TXT", "22");
    c.master("!NOTREE!\n" + std::string() + entry("A.txt", 2, 10190, 120000, 0x20) +
             entry("a.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\"));
    EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    // The first entry mismatches a.txt (the first of the two) before A.TXT could match.
    EXPECT_NE(c.body().find("Mismatched File :      C:\\T\\A.txt\n"), std::string::npos);
    EXPECT_EQ(c.rs.counts.miscompares, 2);
    EXPECT_EQ(c.rs.counts.extras, 20);
}


TEST(CompareWalk, NamesEqualButForCaseEachPairWithTheirOwnSpelling) {
    // On a case-sensitive host "Pod" and "pod" are two entries; an entry
    // pairs with its own spelling first, and a paired node is never offered
    // again, however short or long (indexed) the level is.
    for (int filler : {0, 20}) {
        CompareRun c(os2_traits());
        c.p.add_dir("C:\\T");
        c.p.add_file("C:\\T\\FOO", "new");  // listed before the recorded Foo
        for (int i = 0; i < filler; ++i) c.p.add_file("C:\\T\\F" + std::to_string(i), "");
        c.p.add_dir("C:\\T\\Pod");
        c.p.add_dir("C:\\T\\pod");
        c.p.add_file("C:\\T\\README.md", "1");
        c.p.add_file("C:\\T\\readme.md", "22");
        c.p.add_file("C:\\T\\Foo", "333");
        std::string listing;
        for (int i = 0; i < filler; ++i) {
            std::string filler_name = "F";
            filler_name += std::to_string(i);
            listing += entry(filler_name, 0, 10190, 120000, 0x20);
        }
        listing += dir_entry("pod") + dots() + end_of("C:\\T\\pod\\") + dir_entry("Pod") + dots() +
                   end_of("C:\\T\\Pod\\") + entry("readme.md", 2, 10190, 120000, 0x20) +
                   entry("README.md", 1, 10190, 120000, 0x20) + entry("Foo", 3, 10190, 120000, 0x20);
        c.master("!SUBTREE!\n" + listing + end_of("C:\\T\\"));
        EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2) << filler;
        EXPECT_EQ(c.rs.counts.matches, c.rs.counts.items - 1) << c.report();
        EXPECT_NE(c.body().find("Extra File :           C:\\T\\FOO\n"), std::string::npos) << c.report();
        EXPECT_EQ(c.p.deleted, (std::vector<std::string>{"C:\\T\\FOO", "E:\\AA.AAA"}));
        EXPECT_TRUE(c.p.removed.empty());
    }
}


TEST(CompareWalk, ADirectoryOneEntryPairedIsNeverPairedAgain) {
    // Recorded as Pod and pod; since then Pod became POD. Pod pairs, without
    // regard to case, with the first directory of its name; pod must not
    // take that one again, or POD would be an extra that R removes.
    CompareRun c(os2_traits());
    c.p.add_dir("C:\\T\\pod");
    c.p.add_dir("C:\\T\\POD");
    c.master("!SUBTREE!\n" + dir_entry("Pod") + dots() + end_of("C:\\T\\Pod\\") + dir_entry("pod") + dots() +
             end_of("C:\\T\\pod\\") + end_of("C:\\T\\"));
    EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 0) << c.report();
    EXPECT_EQ(c.rs.counts.extras, 0);
    EXPECT_TRUE(c.p.removed.empty());
}


TEST(CompareWalk, AnEntryWithANodeOfItsOwnSpellingIsNotPairedByAnother) {
    // A recorded directory Foo is now a file Foo, and a new directory FOO
    // came: the directory Foo is missing and both are extras, as they are on
    // a host that keeps the two spellings apart.
    CompareRun c(os2_traits());
    c.p.add_file("C:\\T\\Foo", "f");
    c.p.add_dir("C:\\T\\FOO");
    c.master("!SUBTREE!\n" + dir_entry("Foo") + dots() + end_of("C:\\T\\Foo\\") + end_of("C:\\T\\"));
    EXPECT_EQ(c.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    EXPECT_EQ(c.rs.counts.missing, 1);
    EXPECT_EQ(c.rs.counts.extras, 2) << c.report();
}


TEST(CompareWalk, ADirectoryClaimedByTwoSpellingsKeepsWhatLiesBelowIt) {
    // Recorded: a directory (empty) and one of its name but for case holding
    // a file; the first is gone. Its entry claims the other by case before
    // that one's own entry comes, so the file looks extra there; it is
    // recorded, and R must leave it. A claimed directory whose date changed
    // mismatches, which must leave the node's name as it was listed, blanks
    // and all.
    struct Case {
        const char* gone;
        const char* claimed;
        const char* file;  // below the claimed one
        bool redated;
    } cases[] = {
        {"0D8.Dl", "0d8.dl", "Pw5", false},
        {"0D8.Dl", "0d8.dl", "Pw5", true},
        {"Foo bar", "foo bar", "f", false},
        {"Foo bar", "foo bar", "f", true},
    };
    for (const Case& k : cases) {
        CompareRun c(os2_traits());
        // More is missing than found: only forced does R reach the walk.
        c.p.force_removal = true;
        const std::string gone = std::string("C:\\T\\") + k.gone, claimed = std::string("C:\\T\\") + k.claimed;
        c.p.add_file(claimed + "\\" + k.file, "p");
        if (k.redated) c.p.find(claimed)->date = dos_date(2026, 12, 2);
        std::string gone_shaded = k.gone, claimed_shaded = k.claimed;
        blanks_to_shade(gone_shaded);
        blanks_to_shade(claimed_shaded);
        c.master("!SUBTREE!\n" + dir_entry(gone_shaded) + dots() + end_of(gone + "\\") + dir_entry(claimed_shaded) +
                 dots() + entry(k.file, 1, 10190, 120000, 0x20) + end_of(claimed + "\\") + end_of("C:\\T\\"));
        EXPECT_EQ(c.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2) << claimed;
        EXPECT_NE(c.p.find(claimed + "\\" + k.file), nullptr) << c.report();
        EXPECT_TRUE(c.p.removed.empty()) << claimed;
        EXPECT_NE(c.report().find("Kept directory " + claimed + " (claimed by two spellings)\n"), std::string::npos)
            << c.report();
    }
}

}  // namespace
}  // namespace travo::test
