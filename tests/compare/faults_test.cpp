#include <gtest/gtest.h>

#include <algorithm>

#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// A tree with matches, changes and extras, its master file on D: and a RAM
// disk E: for the working files.
struct Scene : CompareRun {
    Scene() {
        p.add_file("C:\\T\\KEEP.TXT", "k");
        p.add_file("C:\\T\\CHANGED.TXT", "new size");
        p.add_file("C:\\T\\SUB\\INNER.TXT", "i");
        p.add_file("C:\\T\\SUB\\EXTRA.TXT", "x");
        p.add_file("C:\\T\\NEWDIR\\N.TXT", "n");
        master(whole());
    }
    static std::string whole() {
        return "!SUBTREE!\n" + dots() + entry("KEEP.TXT", 1, 10190, 120000, 0x20) +
               entry("CHANGED.TXT", 3, 10190, 120000, 0x20) + dir_entry("SUB") + dots() +
               entry("INNER.TXT", 1, 10190, 120000, 0x20) + entry("GONE.TXT", 5, 10190, 120000, 0x20) +
               end_of("C:\\T\\SUB\\") + end_of("C:\\T\\");
    }
    bool kept() { return p.find("C:\\T\\KEEP.TXT") && p.find("C:\\T\\CHANGED.TXT") && p.find("C:\\T\\SUB\\INNER.TXT"); }
    bool no_working_files() { return p.find("E:\\")->children.empty(); }
};

// On the message line, or, once the window is the whole screen again (the
// report shown, or the screen being restored), at its place there.
bool interrupt_shown(FakePlatform& p) {
    for (int row = 1; row <= 25; ++row)
        if (p.screen.row_text(row).find("INTERRUPT - Program aborted.") != std::string::npos) return true;
    return false;
}

TEST(Faults, ABreakAtAnyPlatformCallEndsTheRunInOrder) {
    Scene count;
    ASSERT_EQ(count.run({"/SDTAWR", "C:\\T", "D:\\M.MST", "/N"}), 2);
    const long calls = count.p.calls;
    ASSERT_GT(calls, 100);
    int broken = 0;
    for (long k = 1; k <= calls; ++k) {
        Scene s;
        s.p.break_at_call = k;
        int status = s.run({"/SDTAWR", "C:\\T", "D:\\M.MST", "/N"});
        EXPECT_TRUE(status == 1 || (status == 2 && !s.p.break_ignored)) << "call " << k << " status " << status;
        EXPECT_TRUE(s.kept()) << "call " << k;
        EXPECT_TRUE(s.no_working_files()) << "call " << k;
        if (status != 1) continue;
        ++broken;
        EXPECT_TRUE(interrupt_shown(s.p)) << "call " << k;
        EXPECT_EQ(s.p.screen.cursor_row(), 23) << "call " << k;
        EXPECT_EQ(s.p.screen.cursor_col(), 1) << "call " << k;
        EXPECT_EQ(s.p.color(), 7) << "call " << k;
    }
    EXPECT_GT(broken, calls - 20);  // only the calls before the handler is installed pass
}

TEST(Faults, ABreakAtTheKeyWaitCleansUp) {
    Scene s;
    s.p.keys.push_back([&] { s.p.send_break(); });
    EXPECT_EQ(s.run({"/SDTAW", "C:\\T", "D:\\M.MST", "/N"}), 1);
    EXPECT_TRUE(s.no_working_files());
    EXPECT_TRUE(s.p.commands.size() == 1);  // the copy only: nothing was shown
}

TEST(Faults, ABreakWhileAMasterFileIsWrittenLeavesTheOldOneOrNone) {
    // Over the master file of the scene, and where none was.
    for (const std::string target : {"D:\\M.MST", "D:\\NEW.MST"}) {
        Scene count;
        const std::string old = count.p.content(target);
        ASSERT_EQ(count.run({"/MX", "C:\\T", target}), 3);
        const std::string whole = count.p.content(target);
        const std::vector<std::string> names_after = count.p.names("D:\\");
        ASSERT_GT(count.p.calls_at_install, 0);
        long kept = 0, done = 0;
        // From the first call after the handler is in place to the last, the
        // file is the old one or the whole new one, with nothing else left
        // beside it. Until the new one has its name a break ends the run as a
        // break; from then on the create has succeeded, and says so.
        for (long k = count.p.calls_at_install + 1; k <= count.p.calls; ++k) {
            Scene s;
            const std::vector<std::string> names_before = s.p.names("D:\\");
            s.p.break_at_call = k;
            const int status = s.run({"/MX", "C:\\T", target});
            const std::string now = s.p.content(target);
            const bool written = now == whole;
            EXPECT_TRUE(now == old || written) << target << " " << k;
            EXPECT_EQ(status, written ? 3 : 1) << k;
            EXPECT_EQ(interrupt_shown(s.p), !written) << k;
            EXPECT_EQ(s.p.tones, written ? 0 : 1) << k;
            EXPECT_EQ(s.p.names("D:\\"), written ? names_after : names_before) << target << " " << k;
            kept += !written;
            done += written;
        }
        EXPECT_GT(kept, 10) << target;
        EXPECT_GT(done, 0) << target;
    }
}

TEST(Faults, AMasterFileCutAnywhereNeverCrashesAndRemovesNothing) {
    const std::string full = crlf(Scene::whole());
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        Scene s;
        s.p.find("D:\\M.MST")->content = full.substr(0, cut);
        const bool whole = cut >= full.rfind("DIRECTORYEND") + 12;
        s.p.extras_removable = whole;  // strict: a file cut short must not even try
        int status = s.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
        EXPECT_TRUE(s.p.unexpected_removals.empty()) << cut;
        EXPECT_TRUE(status == 1 || status == 2) << cut;
        EXPECT_TRUE(s.kept()) << cut;
        EXPECT_TRUE(s.no_working_files()) << cut;
        bool removed = !s.p.find("C:\\T\\SUB\\EXTRA.TXT");
        // Only a file that reached its last end marker drives the removal.
        EXPECT_EQ(removed, whole) << cut;
    }
}

TEST(Faults, AnUnreadableDirectoryFailsACreateAndListsNothingInACompare) {
    Scene create;
    create.p.find("C:\\T\\SUB")->unreadable = true;
    const std::string old = create.p.content("D:\\M.MST");
    EXPECT_EQ(create.run({"/MX", "C:\\T", "D:\\M.MST"}), 1);
    EXPECT_EQ(create.p.text_at(20, 15, 42), "ERROR - Unable to read directory.         ");
    // Never a master file cut short: the old one stays, and nothing beside it.
    EXPECT_EQ(create.p.content("D:\\M.MST"), old);
    EXPECT_EQ(create.p.names("D:\\"), std::vector<std::string>{"M.MST"});

    Scene compare;
    compare.p.find("C:\\T\\SUB")->unreadable = true;
    EXPECT_EQ(compare.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    EXPECT_NE(compare.body().find("Missing File :         C:\\T\\SUB\\INNER.TXT\n"), std::string::npos);
    EXPECT_TRUE(compare.p.find("C:\\T\\SUB\\INNER.TXT"));  // not seen, so never an extra
    EXPECT_TRUE(compare.p.find("C:\\T\\SUB\\EXTRA.TXT"));
}

TEST(Faults, EntriesThatVanishOrAppearDuringTheRunAreHandled) {
    Scene count;
    ASSERT_EQ(count.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 2);
    for (long k = 1; k <= count.p.calls; k += 3) {
        Scene s;
        s.p.on_call = [&](long call) {
            if (call != k) return;
            // An extra goes and a new file comes while the run is under way.
            if (FakeNode* extra = s.p.find("C:\\T\\SUB\\EXTRA.TXT")) {
                auto& kids = extra->parent->children;
                kids.erase(std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == extra; }));
            }
            if (!s.p.find("C:\\T\\LATE.TXT")) s.p.add_file("C:\\T\\LATE.TXT", "late");
        };
        int status = s.run({"/SDTAWRB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
        EXPECT_EQ(status, 2) << k;
        EXPECT_TRUE(s.kept()) << k;
        EXPECT_TRUE(s.no_working_files()) << k;
    }
}

TEST(Faults, AMasterFileNestedDeeperThanAPathHoldsIsAStructureError) {
    Scene s;
    std::string deep = "!SUBTREE!\n";
    for (int i = 0; i < 40; ++i) deep += dir_entry("DEEPNAME");
    s.master(deep, "D:\\DEEP.MST");
    EXPECT_EQ(s.run({"/SDTAWRB", "C:\\T", "D:\\DEEP.MST", "C:\\OUT.TXT"}), 1);
    EXPECT_EQ(s.status_line(), "ERROR - Master file structure error.      ");
    EXPECT_TRUE(s.p.find("C:\\T\\NEWDIR\\N.TXT"));
}

}  // namespace
}  // namespace travo::test
