/*
 * Checks how a run ends: by failure, by a break, normally, or after showing help. Some tests put a
 * body into run_guarded on a prepared run state, which turns a thrown failure into status 1 and
 * cleans up. Others start run_travo with arguments on a fresh platform. Both then read what the
 * fake platform took down: screen cells, tones, failures, deleted files and the installed break
 * handler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "console/fatal.h"
#include "console/help.h"
#include "console/status_screen.h"
#include "frontends/dos/dos_traits.h"
#include "frontends/os2/os2_traits.h"
#include "run/entry.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"

namespace travo::test {
namespace {

// Files that could be working files exist from the start, yet nothing in the state names them
// until a test does. `p` is declared before `rs`, so the platform outlives the state that points
// to it.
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
        rs.asked.master_path = "C:\\M.MST";
    }
    // The body as a whole run: its status.
    int end(const std::function<void()>& body) { return run_guarded(rs, p, body); }
};

TEST(EndFailedRun, AlertsSoundsRestoresAndEndsWithStatusOne) {
    Fixture r;
    // The box must be drawn first, since the message is then looked for at its slot inside it.
    draw_status_box(*r.rs.platform, r.rs.asked, r.rs.held);
    EXPECT_EQ(r.end([] { throw failed(Message::InvalidSearchPath); }), 1);
    // The message is filled with blanks to the 42 cells of its line, so nothing of an earlier,
    // longer message can remain.
    EXPECT_EQ(slot_text(r.p, 6, 11, 42), "ERROR - Invalid search path.              ");
    EXPECT_EQ(r.p.color_at(20, 15), 12);
    EXPECT_EQ(r.p.tones, 1);
    EXPECT_EQ(r.p.screen.cursor_row(), 23);
    EXPECT_EQ(r.p.failed.size(), 1u);
}

// The run's working files go at every end, failed or not; nothing else does.
TEST(CloseRun, DeletesTheWorkingFilesOnlyAtEveryEnd) {
    struct Case {
        const char* name;
        const char* work;         // the master file as read
        const char* output;       // the report
        const char* temp_output;  // its reserved name, where /N reserved one
        const char* fresh;        // a new master file not yet in place
        // Expected deletions in order: the working copy goes before the report.
        std::vector<std::string> deleted;
    } cases[] = {
        {"the working copy and the /N report", "e:\\aa.aaa", "E:\\AA.AAB", "AA.AAB", "", {"e:\\aa.aaa", "E:\\AA.AAB"}},
        {"a /N whose reservation failed", "", "/N", "", "", {}},
        {"a master file read in place", "c:\\m.mst", "C:\\OUT.TXT", "", "", {}},
        {"a new master file not put in place", "", "", "", "C:\\AA.AAC", {"C:\\AA.AAC"}},
    };
    // Each case runs once to a normal end and once to a failure, with a new fixture each time so
    // that deletions do not add up.
    for (const Case& c : cases)
        for (const bool fails : {false, true}) {
            Fixture r;
            r.rs.held.work_master_path = c.work;
            r.rs.asked.output_path = c.output;
            r.rs.held.temp_output_name = c.temp_output;
            r.rs.held.new_master_path = c.fresh;
            // An empty name means there is no new master file. Otherwise the file must exist for
            // its deletion to be seen.
            if (*c.fresh) r.p.add_file(c.fresh, "cut short");
            // The option is on both for a reserved name and for an output path still reading "/N".
            // In the second case no name was reserved, so there is no file of the run's own to
            // delete.
            r.rs.asked.options |= *c.temp_output || !std::strcmp(c.output, "/N") ? OPT_NO_OUTPUT : 0;
            EXPECT_EQ(r.end([&] {
                if (fails) throw failed(Message::MasterStructure);
            }),
                      fails ? 1 : 0)
                << c.name;
            // The file read in place is spelt c:\m.mst while the asked path is C:\M.MST. It must
            // be recognised as the user's own master file in spite of the case, or the cleanup
            // would delete it.
            EXPECT_EQ(r.p.deleted, c.deleted) << c.name << (fails ? ", failed" : "");
            EXPECT_NE(r.p.find("C:\\M.MST"), nullptr) << c.name;
        }
}

TEST(CheckAlloc, ANullPointerEndsTheRun) {
    Fixture r;
    int x = 0;
    // Any non-null pointer passes, and the run goes on to status 0.
    EXPECT_EQ(r.end([&] { check_alloc(&x); }), 0);
    EXPECT_EQ(r.end([&] { check_alloc(nullptr); }), 1);
    // No box yet: the message lands at column 6, row 11 of the whole screen.
    EXPECT_EQ(r.p.text_at(6, 11, 34), "ERROR - Unable to allocate memory.");
}

TEST(StartUp, ARefusedBreakHandlerEndsTheRun) {
    FakePlatform p(dos_traits());
    // The message is read at its place inside the box, so the box has to be drawn before the
    // handler is installed.
    p.install_succeeds = false;
    RunState rs;
    EXPECT_EQ(run_travo(p, rs, {"/S"}), 1);
    EXPECT_EQ(slot_text(p, 6, 11, 42), "ERROR - Unable to set signal handler.     ");
}

TEST(StartUp, EveryRunThatDrawsTheBoxTakesTheBreak) {
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"/S"}}) {
        FakePlatform p(dos_traits());
        // An empty action answers one key wait without doing anything.
        p.keys.push_back(nullptr);
        RunState rs;
        // Equality covers the state the handler is bound to as well as the function, so a handler
        // bound to another run would fail here.
        run_travo(p, rs, args);
        // Bound to this run: the break ends the run it was installed by.
        EXPECT_EQ(p.break_handler, (BreakHandler::bound<RunState, on_interrupt>(rs)));
    }
}

TEST(OnInterrupt, IgnoresFurtherBreaksCleansUpAndEndsWithStatusOne) {
    Fixture r;
    draw_status_box(*r.rs.platform, r.rs.asked, r.rs.held);
    // run_guarded is entered directly, without the start-up that would install the handler, so it
    // is put in place by hand.
    r.p.break_handler = BreakHandler::bound<RunState, on_interrupt>(r.rs);
    r.rs.held.work_master_path = "E:\\AA.AAA";
    EXPECT_EQ(r.end([&] { r.p.send_break(); }), 1);
    EXPECT_EQ(r.p.failures, std::vector<std::string>{"INTERRUPT - Program aborted."});
    EXPECT_TRUE(r.p.break_ignored);
    // E:\AA.AAB exists too but is named nowhere in the state, so it must not be touched.
    EXPECT_EQ(r.p.deleted, (std::vector<std::string>{"E:\\AA.AAA"}));
    EXPECT_EQ(slot_text(r.p, 6, 11, 42), "INTERRUPT - Program aborted.              ");
    EXPECT_EQ(r.p.color_at(20, 15), 12);
    EXPECT_EQ(r.p.screen.cursor_col(), 1);
    EXPECT_EQ(r.p.screen.cursor_row(), 23);
}

TEST(Help, AQuestionMarkShowsBothPagesWithAKeyBetweenAndNoBox) {
    FakePlatform p(dos_traits());
    size_t at_key = 0;
    // Notes how much has been printed when the key is awaited; that length is where the first page
    // ends and the second begins.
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
    // Column 15, row 5 is where the box has its top left corner, so a blank there means that no
    // box was drawn.
    EXPECT_EQ(p.text_at(15, 5, 1), " ");
}

// A break at the first page's key wait ends the run as a break ends any
// other: status 1 and its message, no second page.
TEST(Help, ABreakAtTheKeyWaitEndsTheRun) {
    FakePlatform p(dos_traits());
    // The break arrives from inside the key wait, after the first page is out and before the
    // second is printed.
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
        // What --help should print is taken from the "?" pages less the key prompt, so the two
        // cannot drift apart. If the prompt were not found, erase would throw.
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
            // Equal to a default handler, which means that none was installed.
            EXPECT_EQ(p.break_handler, BreakHandler()) << c.arg;
        }
    }
}

}  // namespace
}  // namespace travo::test
