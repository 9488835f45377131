// Option R refuses a master file made from another tree, and one of which
// the tree holds too little; the platform's force lets it go on.
#include <gtest/gtest.h>

#include "base/origin_line.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// The report lines that mark the two refusals. Each is looked for as a whole line, newline
// included, and is expected exactly where EXTRA.TXT stays in the tree.
const char* const kTooLittle = "Extras not removed: the tree holds too little of what the master file records.\n";
const char* const kOtherTree = "Extras not removed: the master file was made from another tree.\n";

// Size defaults to 1, the length of the "x" the fixture writes, so a file left alone agrees with
// its entry in size.
std::string file_entry(const std::string& name, long size = 1) { return entry(name, size, 10190, 120000, 0x20); }

// C:\T with four recorded files, of which the tree holds the first `held`,
// and EXTRA.TXT; `origin` the master file's origin line, if any.
struct Guarded : CompareRun {
    // All four names go into the master file whatever `held` is, so `held` of 2 leaves C.TXT and
    // D.TXT recorded but missing. `origin` has to follow the tag line directly, since it is read
    // only before the first entry.
    Guarded(int held, const std::string& origin = "") : CompareRun(os2_traits()) {
        const char* names[] = {"A.TXT", "B.TXT", "C.TXT", "D.TXT"};
        std::string text = "!SUBTREE!\n" + origin;
        for (int i = 0; i < 4; ++i) {
            text += file_entry(names[i]);
            if (i < held) p.add_file(std::string("C:\\T\\") + names[i], "x");
        }
        p.add_file("C:\\T\\EXTRA.TXT", "e");
        master(text + end_of("C:\\T\\"));
    }
    // These runs end with status 2 whether the extra goes or stays, so the status alone cannot
    // tell a removal from a refusal.
    int run_r() { return run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}); }
    // Asks the fake tree itself and not the report, so a line claiming a removal is not enough to
    // pass.
    bool extra_removed() { return p.find("C:\\T\\EXTRA.TXT") == nullptr; }
};

struct HeldCase {
    int held;
    bool one_changed;  // a found entry mismatched still counts as found
    bool removed;
};
// Serves as both the test's name and its printed value. It must stay unique within the table and
// keep to letters, digits and underscores, as in held_1_one_changed.
std::string name_of(const HeldCase& c) {
    return "held_" + std::to_string(c.held) + (c.one_changed ? "_one_changed" : "");
}
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const HeldCase& c, std::ostream* os) { *os << name_of(c); }

class NoMatchRule : public testing::TestWithParam<HeldCase> {};

TEST_P(NoMatchRule, RemovesOnlyWhereTheTreeHoldsAtLeastAsMuchAsIsMissing) {
    const HeldCase c = GetParam();
    Guarded g(c.held);
    // Size 7 against the recorded 1 makes A.TXT a mismatch that is still found. A case with this
    // flag needs `held` of at least 1, or find() has no node to change.
    if (c.one_changed) g.p.find("C:\\T\\A.TXT")->size = 7;
    EXPECT_EQ(g.run_r(), 2);
    EXPECT_EQ(g.extra_removed(), c.removed) << g.report();
    EXPECT_EQ(g.report().find(kTooLittle) != std::string::npos, !c.removed) << g.report();
    if (!c.removed) {
        ASSERT_EQ(g.p.told.size(), 1u);
        EXPECT_EQ(g.p.told[0], "option R removed nothing: only " + std::to_string(c.held) +
                                   " of the 4 entries the master file records are in this tree; to remove the "
                                   "extras all the same, run again with TRAVO_FORCE=1");
        // Other deletions, such as the run's working copy, are allowed. rfind with position 0
        // matches only at the start, so the check fails just for paths below C:\T.
        for (const std::string& d : g.p.deleted) EXPECT_NE(d.rfind("C:\\T\\", 0), 0u) << d;
    }
}

// The boundary lies at half of the four: 1 found against 3 missing refuses, 2 against 2 removes.
// The cases with a changed file have the same outcome as their unchanged twins.
INSTANTIATE_TEST_SUITE_P(Held, NoMatchRule,
                         testing::Values(HeldCase{0, false, false}, HeldCase{1, false, false}, HeldCase{1, true, false},
                                         HeldCase{2, false, true}, HeldCase{2, true, true}, HeldCase{4, false, true}),
                         [](const testing::TestParamInfo<HeldCase>& i) { return name_of(i.param); });

TEST(NoMatchRule, ForcedRemovesFromATreeThatHoldsNothingRecorded) {
    Guarded g(0);
    // None of the four entries is found, which is refused without force. With it the extra goes
    // and the user is told nothing.
    g.p.force_removal = true;
    EXPECT_EQ(g.run_r(), 2);
    EXPECT_TRUE(g.extra_removed()) << g.report();
    EXPECT_TRUE(g.p.told.empty());
}

// What the tree looks like now, set against one fixed recorded origin. The device is the same in
// each case, so path, inode and birth time make the difference.
struct OriginCase {
    const char* name;
    const char* path_now;
    uint64_t inode_now;
    int64_t birth_now;  // 0: the file system tells none
    bool records;       // the form records origins (travo), or not (the faithful forms)
    bool forced;
    bool removed;
};
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class OriginRule : public testing::TestWithParam<OriginCase> {};

TEST_P(OriginRule, RemovesOnlyFromTheTreeTheMasterFileWasMadeFrom) {
    const OriginCase c = GetParam();
    MasterOrigin made;
    made.present = true;
    // The blank in the path is deliberate: the origin line must carry it through and the message
    // must show it escaped.
    made.path = "/home/u/proj a/src";
    made.device = 7;
    made.inode = 100;
    made.birth_known = true;
    made.birth_sec = 1600000000;
    made.birth_nsec = 5;
    // All four files are held, so the rule about too little in the tree has nothing to object to
    // and the origin alone decides.
    Guarded g(4, origin_line(made));
    // A birth of 0 turns into "not known". Otherwise the nanoseconds equal the recorded 5, so only
    // the seconds can make two births differ.
    if (c.records)
        g.p.origin = TreeOrigin{c.path_now, 7, c.inode_now, c.birth_now != 0, c.birth_now, c.birth_now ? 5 : 0};
    g.p.force_removal = c.forced;
    EXPECT_EQ(g.run_r(), 2);
    EXPECT_EQ(g.extra_removed(), c.removed) << g.report();
    EXPECT_EQ(g.report().find(kOtherTree) != std::string::npos, !c.removed) << g.report();
    if (!c.removed) {
        ASSERT_EQ(g.p.told.size(), 1u);
        // The blank of "proj a" appears as its octal escape \040, so the path stays one word in
        // the message.
        EXPECT_EQ(g.p.told[0],
                  "option R removed nothing: the master file was made from /home/u/proj\\040a/src, "
                  "not from this tree; to remove the extras all the same, run again with TRAVO_FORCE=1");
    }
}

// The same path is enough, even with inode 555 and a later birth. Elsewhere both inode and birth
// must agree: Moved passes with 100 and 1600000000, while the same inode with another birth, or
// with none told, is refused.
INSTANTIATE_TEST_SUITE_P(
    Trees, OriginRule,
    testing::Values(OriginCase{"AtItsPath", "/home/u/proj a/src", 100, 1600000000, true, false, true},
                    OriginCase{"RestoredAtItsPath", "/home/u/proj a/src", 555, 1700000000, true, false, true},
                    OriginCase{"Moved", "/elsewhere/src", 100, 1600000000, true, false, true},
                    // The recorded root removed, its inode number given to another directory.
                    OriginCase{"AnInodeNumberGivenAgain", "/elsewhere/src", 100, 1700000000, true, false, false},
                    OriginCase{"MovedWhereNoBirthIsTold", "/elsewhere/src", 100, 0, true, false, false},
                    OriginCase{"ACopyElsewhere", "/home/u/proj b/src", 555, 1700000000, true, false, false},
                    OriginCase{"ACopyElsewhereForced", "/home/u/proj b/src", 555, 1700000000, true, true, true},
                    OriginCase{"NotCheckedByAFormThatRecordsNone", "/home/u/proj b/src", 555, 0, false, false, true}),
    [](const testing::TestParamInfo<OriginCase>& i) { return std::string(i.param.name); });

TEST(OriginRule, AMasterFileWithoutOriginIsJudgedByWhatTheTreeHolds) {
    Guarded g(4);
    // The platform knows its origin here, but the master file gives nothing to hold it against,
    // and 4 of 4 entries found lets the removal go on.
    g.p.origin = TreeOrigin{"/anywhere", 1, 2};
    EXPECT_EQ(g.run_r(), 2);
    EXPECT_TRUE(g.extra_removed()) << g.report();
}

TEST(OriginRule, TheOriginIsReadFromAmongTheCommentsBeforeTheFirstEntry) {
    MasterOrigin made;
    made.present = true;
    made.path = "/t";
    made.device = 1;
    made.inode = 2;
    made.made_sec = 1700000000;
    made.made_nsec = 123456789;
    // The last comment starts like an origin line but is not a valid one. Reading it as a second
    // origin would overwrite the values or end the run, so status 2 and the fields below show that
    // it was passed over.
    Guarded g(4, "// a note\n" + origin_line(made) + "//travo-origin is only read once\n");
    EXPECT_EQ(g.run_r(), 2);
    EXPECT_TRUE(g.rs.held.master.origin.present);
    EXPECT_EQ(g.rs.held.master.origin.path, "/t");
    EXPECT_EQ(g.rs.held.master.origin.made_sec, 1700000000);
    EXPECT_EQ(g.rs.held.master.origin.made_nsec, 123456789);
}

TEST(OriginRule, ADamagedOriginLineIsAStructureError) {
    // The line breaks off after 1:2. It is not treated as an absent origin, which would have let
    // the removal go on with all four files held.
    Guarded g(4, "//travo-origin /t 1:2\n");
    EXPECT_EQ(g.run_r(), 1);
    EXPECT_EQ(g.p.failures.size(), 1u);
    // at() throws if no failure was recorded, so the check cannot read past the end after the
    // non-fatal count above it.
    EXPECT_NE(g.p.failures.at(0).find("Master file structure error."), std::string::npos);
    EXPECT_FALSE(g.extra_removed());
}

}  // namespace
}  // namespace travo::test
