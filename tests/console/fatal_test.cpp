#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "console/help.h"
#include "platform/dos/dos_traits.h"
#include "platform/os2/os2_traits.h"
#include "run/entry.h"
#include "console/fatal.h"
#include "console/status_screen.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"

namespace travo::test {
namespace {

struct Fixture {
    FakePlatform p{dos_traits()};
    RunState rs;
    Fixture() {
        rs.platform = &p;
        init_run_state(rs);
        p.add_file("C:\\M.MST", "master");
        p.add_drive('E');
        p.add_file("E:\\AA.AAA", "copy");
        p.add_file("E:\\AA.AAB", "report");
        rs.master_path = "C:\\M.MST";
    }
    int end(std::function<void()> f) {
        try {
            f();
        } catch (const RunEnded& e) {
            return e.status;
        }
        return -1;
    }
};

TEST(Fatal, AlertsSoundsRestoresAndEndsWithStatusOne) {
    Fixture r;
    draw_status_box(r.rs);
    r.rs.work_master_path = "E:\\AA.AAA";
    EXPECT_EQ(r.end([&] { fatal(r.rs, Message::InvalidSearchPath); }), 1);
    EXPECT_EQ(slot_text(r.p, 6, 11, 42), "ERROR - Invalid search path.              ");
    EXPECT_EQ(r.p.color_at(20, 15), 12);
    EXPECT_EQ(r.p.tones, 1);
    EXPECT_EQ(r.p.screen.cursor_row(), 23);
    EXPECT_TRUE(r.p.deleted.empty());  // fatal alone deletes nothing
}

TEST(FatalCleanup, DeletesTheWorkingCopyAndTheNoOutputReport) {
    Fixture r;
    r.rs.work_master_path = "e:\\aa.aaa";
    r.rs.output_path = "E:\\AA.AAB";
    r.rs.temp_output_name = "AA.AAB";
    r.rs.options |= OPT_NO_OUTPUT;
    EXPECT_EQ(r.end([&] { fatal_cleanup(r.rs, Message::MasterStructure); }), 1);
    EXPECT_EQ(r.p.deleted, (std::vector<std::string>{"e:\\aa.aaa", "E:\\AA.AAB"}));
    EXPECT_NE(r.p.find("C:\\M.MST"), nullptr);
}

TEST(FatalCleanup, AFailedNoOutputReservationDeletesNoFileNamedN) {
    // /N names no file until the working name is reserved.
    Fixture r;
    r.p.add_file("E:\\N", "someone's");
    r.rs.output_path = "/N";
    r.rs.options |= OPT_NO_OUTPUT;
    EXPECT_EQ(r.end([&] { fatal_cleanup(r.rs, Message::UnableToOpenTemp); }), 1);
    EXPECT_TRUE(r.p.deleted.empty());
}

TEST(FatalCleanup, NeverDeletesAMasterFileReadInPlace) {
    Fixture r;
    r.rs.work_master_path = "c:\\m.mst";
    r.rs.output_path = "C:\\OUT.TXT";
    EXPECT_EQ(r.end([&] { fatal_cleanup(r.rs, Message::ListEndedEarly); }), 1);
    EXPECT_TRUE(r.p.deleted.empty());
}

TEST(CheckAlloc, ANullPointerEndsTheRun) {
    Fixture r;
    int x = 0;
    EXPECT_EQ(r.end([&] { check_alloc(r.rs, &x); }), -1);
    EXPECT_EQ(r.end([&] { check_alloc(r.rs, nullptr); }), 1);
    // No box yet: the message lands at column 6, row 11 of the whole screen.
    EXPECT_EQ(r.p.text_at(6, 11, 34), "ERROR - Unable to allocate memory.");
}

TEST(StartUp, ARefusedBreakHandlerEndsTheRun) {
    FakePlatform p(dos_traits());
    p.install_succeeds = false;
    RunState rs;
    EXPECT_EQ(run_travo(p, rs, {"/S"}), 1);
    EXPECT_EQ(slot_text(p, 6, 11, 42), "ERROR - Unable to set signal handler.     ");
}

TEST(StartUp, EveryRunThatDrawsTheBoxTakesTheBreak) {
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"/S"}}) {
        FakePlatform p(dos_traits());
        p.keys.push_back(nullptr);
        RunState rs;
        run_travo(p, rs, args);
        // Bound to this run: the break ends the run it was installed by.
        EXPECT_EQ(p.break_handler, (BreakHandler::bound<RunState, on_interrupt>(rs)));
    }
}

TEST(OnInterrupt, IgnoresFurtherBreaksCleansUpAndEndsWithStatusOne) {
    Fixture r;
    draw_status_box(r.rs);
    r.p.break_handler = BreakHandler::bound<RunState, on_interrupt>(r.rs);
    r.rs.work_master_path = "E:\\AA.AAA";
    EXPECT_EQ(r.end([&] { r.p.send_break(); }), 1);
    EXPECT_TRUE(r.p.break_ignored);
    EXPECT_EQ(r.p.deleted, (std::vector<std::string>{"E:\\AA.AAA"}));
    EXPECT_EQ(slot_text(r.p, 6, 11, 42), "INTERRUPT - Program aborted.              ");
    EXPECT_EQ(r.p.color_at(20, 15), 12);
    EXPECT_EQ(r.p.screen.cursor_col(), 1);
    EXPECT_EQ(r.p.screen.cursor_row(), 23);
}

TEST(Help, AQuestionMarkShowsBothPagesWithAKeyBetweenAndNoBox) {
    FakePlatform p(dos_traits());
    size_t at_key = 0;
    p.keys.push_back([&] { at_key = p.stdout_text.size(); });
    RunState rs;
    EXPECT_EQ(run_travo(p, rs, {"?", "/M"}), 0);
    EXPECT_EQ(p.keys_read, 1);
    std::string page1 = p.stdout_text.substr(0, at_key);
    std::string page2 = p.stdout_text.substr(at_key);
    EXPECT_EQ(page1.rfind("\n    Help for TRAVO Version 5.20 (DOS)  \n", 0), 0u);
    EXPECT_NE(page1.find("    Hit any key to continue...\n"), std::string::npos);
    EXPECT_EQ(page2.rfind("\n    To compare master file with search path : \n", 0), 0u);
    EXPECT_EQ(std::count(page1.begin(), page1.end(), '\n'), 22);
    EXPECT_EQ(std::count(page2.begin(), page2.end(), '\n'), 22);
    EXPECT_EQ(p.text_at(15, 5, 1), " ");
}

// A break at the first page's key wait ends the run as a break ends any
// other: status 1 and its message, no second page.
TEST(Help, ABreakAtTheKeyWaitEndsTheRun) {
    FakePlatform p(dos_traits());
    p.keys.push_back([&] { p.send_break(); });
    RunState rs;
    EXPECT_EQ(run_travo(p, rs, {"?"}), 1);
    EXPECT_EQ(p.stdout_text.find("To compare master file"), std::string::npos);
    EXPECT_EQ(p.failures, (std::vector<std::string>{"INTERRUPT - Program aborted."}));
    EXPECT_TRUE(p.break_ignored);
    EXPECT_EQ(p.text_at(15, 5, 1), " ");  // no box drawn
}

TEST(Help, HelpAndVersionAloneGoToStandardOutputWithoutAKeyOrTheScreen) {
    for (const FormTraits* form : {&dos_traits(), &os2_traits()}) {
        FakePlatform paged(*form);
        RunState paged_rs;
        run_travo(paged, paged_rs, {"?"});
        std::string pages = paged.stdout_text;
        const std::string prompt = "    Hit any key to continue...\n";
        pages.erase(pages.find(prompt), prompt.size());

        struct Case {
            const char* arg;
            std::string out;
        } cases[] = {
            {"--help", pages},
            {"--version", std::string(form->program) + " 5.20\n"},
        };
        for (const Case& c : cases) {
            FakePlatform p(*form);
            RunState rs;
            EXPECT_EQ(run_travo(p, rs, {c.arg}), 0) << c.arg;
            EXPECT_EQ(p.stdout_text, c.out) << c.arg;
            EXPECT_EQ(p.keys_read, 0) << c.arg;
            EXPECT_EQ(p.screen.version(), 0u) << c.arg;  // neither cleared nor drawn
            EXPECT_EQ(p.break_handler, BreakHandler()) << c.arg;
        }
    }
}

}  // namespace
}  // namespace travo::test
