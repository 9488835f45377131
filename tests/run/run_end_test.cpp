// How every run ends: what it holds open closed in one order, the failure
// told after, and a status that never says success after a failure.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/feed_settings.h"
#include "console/fatal.h"
#include "run/entry.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {

// The master file read on a thread of its own, in blocks of a few tokens.
MasterFeedSettings threaded_feed() {
    MasterFeedSettings s;
    s.mode = MasterFeedSettings::Mode::Thread;
    s.block_tokens = 2;
    s.blocks = 2;
    return s;
}

// What the run held at one platform call.
struct Held {
    bool reader, master, report;
    size_t deleted, told;
    int tones;
};

// A compare of a tree with a subdirectory; its master file as given.
struct Scene : CompareRun {
    std::vector<Held> calls;
    explicit Scene(const std::string& m) {
        p.add_file("C:\\T\\A.TXT", "a");
        p.add_file("C:\\T\\SUB\\B.TXT", "b");
        master(m);
        p.on_call = [this](long) {
            calls.push_back({rs.held.master_reader != nullptr, rs.held.master_fp != nullptr,
                             rs.held.output_fp != nullptr, p.deleted.size(), p.failed.size(), p.tones});
        };
    }
    static std::string text(const char* b_size) {
        return "!SUBTREE!\n" + dots() + entry("A.TXT", 1, 10190, 120000, 0x20) + dir_entry("SUB") + dots() + "B.TXT " +
               b_size + " 10190 120000 0x20\n" + end_of("C:\\T\\SUB\\") + end_of("C:\\T\\");
    }
};

TEST(RunEnd, TheMasterFilesReaderNeverOutlivesItsStream) {
    Scene s(Scene::text("1"));
    s.rs.asked.feed_settings = threaded_feed();
    ASSERT_EQ(s.run({"/SDTAB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"}), 0);
    bool read = false;
    for (size_t k = 0; k < s.calls.size(); ++k) {
        read |= s.calls[k].reader;
        EXPECT_FALSE(s.calls[k].reader && !s.calls[k].master) << "call " << k;
    }
    EXPECT_TRUE(read);
    EXPECT_FALSE(s.rs.held.master_reader);
}

// A master file damaged in its second listing, read ahead on a thread: the
// reader, the streams and the working files go before the failure is told.
TEST(RunEnd, AFailureMidCompareClosesAllThenTellsIt) {
    const std::string damaged = Scene::text("x");
    for (const char* report : {"/N", "C:\\OUT.TXT"}) {
        Scene s(damaged);
        s.rs.asked.feed_settings = threaded_feed();
        const std::string master = s.p.content("D:\\M.MST");
        EXPECT_EQ(s.run({"/SDTAB", "C:\\T", "D:\\M.MST", report}), 1) << report;
        ASSERT_EQ(s.p.failed.size(), 1u) << report;
        EXPECT_EQ(s.p.failed[0].message, Message::MasterStructure) << report;
        EXPECT_TRUE(s.p.find("E:\\")->children.empty()) << report;
        EXPECT_EQ(s.p.content("D:\\M.MST"), master) << report;
        const size_t working = std::string(report) == "/N" ? 2 : 1;
        EXPECT_EQ(s.p.deleted.size(), working) << report;
        bool read = false;
        for (const Held& h : s.calls) {
            read |= h.reader;
            EXPECT_TRUE(h.deleted == 0 || !(h.reader || h.master || h.report)) << report;
            EXPECT_TRUE((h.told == 0 && h.tones == 0) || h.deleted == working) << report;
        }
        EXPECT_TRUE(read) << report;
        EXPECT_FALSE(s.rs.held.master_reader || s.rs.held.master_fp || s.rs.held.output_fp) << report;
        EXPECT_TRUE(std::string(report) == "/N" || s.report().find("Master file") != std::string::npos) << report;
    }
}

// A break while a failed run ends ends it again, as a break, from the start
// of the clean-up; it never leaves a status of success.
TEST(RunEnd, ABreakWhileAFailedRunEndsEndsItAsABreak) {
    Scene s(Scene::text("x"));
    bool sent = false;
    s.p.on_call = [&](long) {
        if (!sent && !s.p.failed.empty()) {
            sent = true;
            s.p.send_break();
        }
    };
    EXPECT_EQ(s.run({"/SDTAB", "C:\\T", "D:\\M.MST", "/N"}), 1);
    EXPECT_EQ(s.p.failures,
              (std::vector<std::string>{"ERROR - Master file structure error.", "INTERRUPT - Program aborted."}));
    EXPECT_EQ(s.status_line(), "INTERRUPT - Program aborted.              ");
    EXPECT_TRUE(s.p.find("E:\\")->children.empty());
    EXPECT_EQ(s.p.screen.cursor_row(), 23);
}

TEST(RunEnd, AFailureNeverEndsWithASuccessStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(Scene&)> setup;
    } cases[] = {
        {"no master file", {"/SDTAB", "C:\\T", "D:\\NONE.MST"}, nullptr},
        {"a damaged master file", {"/SDTAB", "C:\\T", "D:\\BAD.MST"}, nullptr},
        {"a report that cannot be written",
         {"/SDTAB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"},
         [](Scene& s) { s.p.fail_writes_after = 0; }},
        {"a create of an unreadable tree",
         {"/MX", "C:\\T", "D:\\NEW.MST"},
         [](Scene& s) { s.p.find("C:\\T")->unreadable = true; }},
        {"a create with nowhere to write", {"/MX", "C:\\T", "Q:\\NEW.MST"}, nullptr},
        {"a break at the help page", {"?"}, [](Scene& s) { s.p.keys.push_back([&s] { s.p.send_break(); }); }},
        {"a break at the report's key wait",
         {"/SDTA", "C:\\T", "D:\\M.MST", "/N"},
         [](Scene& s) {
             s.p.add_file("C:\\T\\NEW.TXT");
             s.p.keys.push_back([&s] { s.p.send_break(); });
         }},
    };
    for (const Case& c : cases) {
        Scene s(Scene::text("1"));
        s.p.add_file("D:\\BAD.MST", "!SUBTREE!\r\nX\r\n");
        if (c.setup) c.setup(s);
        EXPECT_EQ(s.run(c.args), 1) << c.name;
        EXPECT_EQ(s.p.failed.size(), 1u) << c.name;
        EXPECT_TRUE(s.p.find("E:\\")->children.empty()) << c.name;
        EXPECT_EQ(s.p.find("D:\\NEW.MST"), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace travo::test
