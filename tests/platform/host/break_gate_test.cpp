/*
 * Makes a break pending before a platform call and checks what the call does with it: either the
 * handler's exception comes out before the call has acted, or the call runs and the break stays
 * pending. A table pairs calls with the expected behaviour, and one test runs it on a DOS and an
 * OS/2 platform, each over a fresh directory. A second test does the same for a search already
 * under way. The object that raises the signal must be created after any setup that should run
 * undisturbed.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "frontends/dos/dos_platform.h"
#include "frontends/os2/os2_platform.h"
#include "platform/host/break_signal.h"
#include "support/temp_dir.h"
#include "tree/listing.h"

namespace travo {
namespace {

using test::TempDir;

// What the core's handler does: the run ends by a value thrown from the call.
struct Stopped {};
void stop(int& seen, int signal) {
    seen = signal;
    throw Stopped{};
}

// A break pending for the length of a test, the signals' dispositions as
// they were once it is over.
class PendingBreak {
public:
    PendingBreak() {
        // The dispositions are saved before the handler is installed; the other way round the
        // destructor would put back the handler itself.
        for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
        EXPECT_TRUE(host::install_break_handler(BreakHandler::bound<int, stop>(seen)));
        // raise returns only after the signal handler has run in this thread, so the break can be
        // checked for at once.
        std::raise(SIGINT);
        EXPECT_TRUE(host::break_pending());
    }
    ~PendingBreak() {
        // The handler refers to seen, which ends with this object, so breaks are switched off
        // before the old dispositions return.
        host::ignore_breaks();
        for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    // Stays 0 until the break is delivered, then holds the signal's number.
    int seen = 0;

private:
    static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[3];
};

host::HostFs fs_over(const TempDir& c) {
    host::DriveTable t;
    // Drives count from 0 at A, so index 2 is the C: used in the calls below.
    t[2] = host::Drive{c.path(), std::nullopt};
    return host::HostFs(std::move(t), c.path());
}

struct GateCase {
    const char* call;
    std::function<void(Platform&)> act;
    // True if a pending break is thrown out of the call, false if the call completes and leaves it
    // pending.
    bool delivers;
    // For a call that delivers: what shows it was not carried out.
    std::function<bool(Platform&, const TempDir&)> untouched;
};

// The iterator skips . and .., so the two entries the test creates give 2, and a file made by
// unique_name would give 3.
size_t entries(const TempDir& c) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(c.path()), {}));
}

const GateCase kGateCases[] = {
    {"delete_file", [](Platform& p) { p.files().delete_file("C:\\KEEP.TXT"); }, true,
     [](Platform&, const TempDir& c) { return c.exists("KEEP.TXT"); }},
    {"remove_dir", [](Platform& p) { p.files().remove_dir("C:\\SUB"); }, true,
     [](Platform&, const TempDir& c) { return c.exists("SUB"); }},
    {"unique_name", [](Platform& p) { p.files().unique_name(); }, true,
     [](Platform&, const TempDir& c) { return entries(c) == 2; }},
    {"change_dir", [](Platform& p) { p.files().change_dir("C:\\SUB"); }, true,
     [](Platform& p, const TempDir&) { return p.files().current_dir() == "C:\\"; }},
    {"find_first", [](Platform& p) { p.files().find_first("C:\\*.*", kListingMask); }, true, nullptr},
    {"volume_label", [](Platform& p) { p.files().volume_label(); }, true, nullptr},
    {"set_cursor", [](Platform& p) { p.console().set_cursor(9, 9); }, true,
     [](Platform& p, const TempDir&) {
         auto& screen = static_cast<host::HostPlatform&>(p).screen();
         return screen.cursor_col() == 1 && screen.cursor_row() == 1;
     }},
    {"local_now", [](Platform& p) { p.process().local_now(); }, true, nullptr},
    // Calls made where a break must wait pass through, the break still pending.
    {"expect_dirs", [](Platform& p) { p.files().expect_dirs({"SUB"}); }, false, nullptr},
    {"start_dir_is_working_dir", [](Platform& p) { p.files().start_dir_is_working_dir(); }, false, nullptr},
    {"color", [](Platform& p) { p.console().color(); }, false, nullptr},
    {"monotonic_ms", [](Platform& p) { p.console().monotonic_ms(); }, false, nullptr},
    {"utc_now", [](Platform& p) { p.process().utc_now(); }, false, nullptr},
    {"note_skipped_name", [](Platform& p) { p.process().note_skipped_name(); }, false, nullptr},
    {"removal_limit", [](Platform& p) { p.process().removal_limit(); }, false, nullptr},
};

TEST(BreakGate, EachFacetCallDeliversAPendingBreakBeforeItActsOrPassesWhereABreakWaits) {
    for (const GateCase& k : kGateCases) {
        for (bool dos : {true, false}) {
            SCOPED_TRACE(std::string(k.call) + (dos ? " (DOS)" : " (OS/2)"));
            TempDir c;
            c.write("KEEP.TXT", "kept");
            c.mkdir("SUB");
            // Only one of the two is filled in a round; the reference p points into it, so both
            // are declared outside the expression that builds it.
            std::optional<DosPlatform> d;
            std::optional<Os2Platform> o;
            Platform& p = dos ? static_cast<Platform&>(d.emplace(fs_over(c))) : o.emplace(fs_over(c));
            PendingBreak pending;
            if (k.delivers) {
                EXPECT_THROW(k.act(p), Stopped);
                EXPECT_EQ(pending.seen, SIGINT);
                // Calls that only read have no trace to look for and carry a null function here.
                if (k.untouched) {
                    EXPECT_TRUE(k.untouched(p, c));
                }
            } else {
                EXPECT_NO_THROW(k.act(p));
                EXPECT_EQ(pending.seen, 0);
                EXPECT_TRUE(host::break_pending());
            }
        }
    }
}

TEST(BreakGate, EachFindNextOfASearchDeliversABreak) {
    TempDir c;
    c.write("KEEP.TXT", "kept");
    Os2Platform os2(fs_over(c));
    auto search = os2.files().find_first("C:\\*.*", kListingMask);
    FindEntry e;
    // One step succeeds before the break is raised, so the exception below can only come from the
    // next step and not from opening the search.
    ASSERT_TRUE(search->next(e));
    PendingBreak pending;
    EXPECT_THROW(search->next(e), Stopped);
    EXPECT_EQ(pending.seen, SIGINT);
}

}  // namespace
}  // namespace travo
