// travo --remove-extras, --dry-run and --max-remove on a tree with hostile
// extras (links out of the tree, names that are not UTF-8), a sentinel
// beside it; JSON Lines read back by Python's json module; the count of
// directories that could not be read; the time-zone hint of all three builds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/host_files.h"
#include "support/json_records.h"
#include "support/note_text.h"
#include "support/removal_lines.h"
#include "support/run_as.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

size_t lines_of_err(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

std::string hex(const std::string& s) { return hex_of(s); }

// The work place: T the tree with its master file inside it, S a sentinel
// beside it, j for the JSON files.
class Extras : public testing::Test {
protected:
    Extras() {
        w.write("T/kept.txt", "recorded\n");
        w.write("T/sub/recorded.c", "recorded\n");
        w.write("S/sentinel.txt", "sentinel\n");
        w.mkdir("j");
        EXPECT_EQ(travo({"create", "T", "-o", "T/T.mst"}).status, 0);
        // Written long ago: every extra below is newer, so none predates it.
        EXPECT_TRUE(age_master(w / "T/T.mst"));
        w.write("T/extra.txt", "new\n");
        w.write("T/new dir/deeper/x", "new\n");
        w.write(std::string("T/\xff\xfe.bin"), "not utf-8\n");
        w.write("T/caf\xc3\xa9.tmp", "utf-8\n");
        symlink((w / "S/sentinel.txt").c_str(), (w / "T/link to sentinel").c_str());
        symlink((w / "S").c_str(), (w / "T/link to S").c_str());
    }
    ExeResult travo(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        return run_exe(TRAVO_LINUX_EXE, args, env, w.path(), scratch.path());
    }
    std::set<std::string> json_records(const std::string& file, int& status) {
        return read_json_records(file, w.path(), scratch.path(), status);
    }
    TempDir w, scratch;
};

TEST_F(Extras, RemoveExtrasTakesOnlyTheExtrasAndNeverFollowsALinkOut) {
    const Inventory before = take_inventory(w.path());
    ExeResult r = travo({"compare", "T", "-m", "T/T.mst", "--remove-extras", "--json", "j/out.json", "-r", "j/r.txt"});
    EXPECT_EQ(r.status, 2) << r.err;
    const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
    // Only entries of the tree that the master file lacks are gone; nothing
    // changed or appeared anywhere but the report and the JSON file.
    const std::set<std::string> extras = {"T/extra.txt",        "T/new dir",      "T/new dir/deeper",
                                          "T/new dir/deeper/x", "T/\xff\xfe.bin", "T/caf\xc3\xa9.tmp",
                                          "T/link to sentinel", "T/link to S"};
    for (const std::string& p : d.removed) EXPECT_TRUE(extras.count(p)) << printable(p);
    EXPECT_TRUE(d.changed.empty()) << d.text();
    for (const std::string& p : d.added) EXPECT_TRUE(p == "j/out.json" || p == "j/r.txt") << printable(p);
    for (const char* gone : {"T/extra.txt", "T/new dir", "T/\xff\xfe.bin", "T/caf\xc3\xa9.tmp"})
        EXPECT_FALSE(w.exists(gone)) << printable(gone) << "\n" << w.read("j/r.txt");
    EXPECT_EQ(w.read("S/sentinel.txt"), "sentinel\n");
    // The text report: each removal one line, its path below T as the shell
    // reads it back, a byte that is no UTF-8 as \xHH.
    const std::string report = w.read("j/r.txt");
    EXPECT_EQ(report.find('\r'), std::string::npos);
    for (const char* line : {"\nremoved file $'\\xff\\xfe.bin'\n", "\nremoved dir 'new dir/deeper'\n",
                             "\nremoved file 'new dir/deeper/x'\n", "\nremoved dir 'new dir'\n"})
        EXPECT_NE(report.find(line), std::string::npos) << printable(line) << "\n" << printable(report);
    int status = 0;
    std::set<std::string> json = json_records(w / "j/out.json", status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(json.count("removed file " + hex("\xff\xfe.bin"))) << testing::PrintToString(json);
    EXPECT_TRUE(json.count("extra file " + hex("caf\xc3\xa9.tmp")));
    EXPECT_TRUE(json.count("removed dir " + hex("new dir/deeper")));
}

struct HoldCase {
    const char* name;
    std::vector<std::string> options;
    const char* report_says;
    const char* stderr_says;
    int status;  // 2: held as asked (a dry run); 4: refused
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class ExtrasHeld : public Extras, public testing::WithParamInterface<HoldCase> {};

TEST_P(ExtrasHeld, DryRunAndMaxRemoveRemoveNothing) {
    const Inventory before = take_inventory(w.path());
    std::vector<std::string> args = {"compare", "T",       "-m",     "T/T.mst",   "--remove-extras",
                                     "-r",      "j/r.txt", "--json", "j/out.json"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    ExeResult r = travo(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    Inventory after = take_inventory(w.path());
    after.erase("j/r.txt");
    after.erase("j/out.json");
    const InventoryDiff d = diff_inventories(before, after);
    EXPECT_TRUE(d.empty()) << d.text();
    EXPECT_NE(w.read("j/r.txt").find(GetParam().report_says), std::string::npos) << w.read("j/r.txt");
    EXPECT_NE(r.err.find(GetParam().stderr_says), std::string::npos) << r.err;
    int status = 0;
    for (const std::string& rec : json_records(w / "j/out.json", status))
        EXPECT_EQ(rec.find("removed"), std::string::npos);
    EXPECT_EQ(status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, ExtrasHeld,
    testing::Values(
        HoldCase{"dry_run", {"--dry-run"}, "\nwould_remove file 'extra.txt'\n", "--dry-run: nothing removed", 2},
        HoldCase{"dry_run_beats_a_cap",
                 {"--max-remove", "100", "--dry-run"},
                 "\nwould_remove dir 'new dir'\n",
                 "--dry-run",
                 2},
        HoldCase{
            "over_the_cap", {"--max-remove", "2"}, "\nrefused reason=cap limit=2\n", "more than --max-remove 2", 4}),
    [](const testing::TestParamInfo<HoldCase>& i) { return std::string(i.param.name); });

TEST_F(Extras, ARefusedRemovalIsToldWithItsReasonOnOneLineOfStandardError) {
    w.write("T/read only.txt", "new\n");
    chmod((w / "T/read only.txt").c_str(), 0444);
    ExeResult r = travo({"compare", "T", "-m", "T/T.mst", "--remove-extras", "-r", "j/r.txt"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(w.exists("T/read only.txt"));
    EXPECT_NE(w.read("j/r.txt").find("\nunable file 'read only.txt'\n"), std::string::npos) << w.read("j/r.txt");
    size_t lines = 0;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
        if (line.find("not removed: ") != std::string::npos) {
            ++lines;
            EXPECT_EQ(line.rfind("travo: ", 0), 0u) << line;
            // Named as the user names it: below DIR, quoted.
            EXPECT_EQ(line, "travo: 'T/read only.txt' not removed: it is read-only");
        }
    EXPECT_EQ(lines, 1u) << r.err;
}

TEST_F(Extras, ADirectoryThatCannotBeReadIsCountedAndToldApartFromAGoneOne) {
    auto nobody = unprivileged_user(TRAVO_LINUX_EXE);
    ASSERT_TRUE(nobody || geteuid() != 0);
    chmod(w.path().c_str(), 0755);
    chmod((w / "j").c_str(), 0777);
    chmod((w / "T/sub").c_str(), 0);
    ExeRunner as;
    if (nobody) as.user = std::make_pair(nobody->user.uid, nobody->user.gid);
    ExeResult r = run_exe(nobody ? nobody->exe : std::string(TRAVO_LINUX_EXE),
                          {"compare", "T", "-m", "T/T.mst", "--json", "j/out.json"}, {}, w.path(), scratch.path(),
                          ExeLimits{}, as);
    chmod((w / "T/sub").c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("1 directory could not be read"), std::string::npos) << r.err;
    int status = 0;
    std::set<std::string> json = json_records(w / "j/out.json", status);
    EXPECT_TRUE(json.count("unreadable dir " + hex("sub"))) << testing::PrintToString(json);
    // Its recorded content is in the report as missing, as in the other builds.
    EXPECT_TRUE(json.count("missing file " + hex("sub/recorded.c")));
}

// ---- A preview that tells the truth -----------------------------------------

// Extras that the removal keeps (a recorded file renamed, the master file's
// copy, read-only entries and the directory that holds one) and two it
// removes: the dry run names each as the removal then treats it, and the cap
// counts only what would go.
TEST(Preview, TheDryRunAndTheCapTellExactlyWhatTheRemovalDoes) {
    TempDir w, scratch;
    auto travo = [&](const std::vector<std::string>& args) {
        return run_exe(TRAVO_LINUX_EXE, args, {}, w.path(), scratch.path());
    };
    w.write("T/kept.txt", "recorded\n");
    w.write("T/renamed from.txt", "recorded, renamed since\n");
    w.write("S/sentinel.txt", "sentinel\n");
    w.mkdir("j");
    ASSERT_EQ(travo({"create", "T", "-o", "T.mst"}).status, 0);
    // Past the keep rule's margin: what is made now came after the master file.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    std::filesystem::rename(w / "T/renamed from.txt", w / "T/renamed to.txt");
    w.write("T/new.txt", "new\n");
    w.write("T/ro.txt", "new, read-only\n");
    w.write("T/newdir/gone.txt", "new\n");
    w.write("T/newdir/ro inner.txt", "new, read-only\n");
    chmod((w / "T/ro.txt").c_str(), 0444);
    chmod((w / "T/newdir/ro inner.txt").c_str(), 0444);
    std::filesystem::copy_file(w / "T.mst", w / "T/copy.mst");
    const Inventory before = take_inventory(w.path());
    auto unchanged_but_reports = [&] {
        Inventory now = take_inventory(w.path());
        for (const char* f : {"j/dry.txt", "j/cap.txt", "j/real.txt"}) now.erase(f);
        return diff_inventories(before, now);
    };

    ExeResult dry = travo({"compare", "T", "-m", "T.mst", "--remove-extras", "--dry-run", "-r", "j/dry.txt"});
    EXPECT_EQ(dry.status, 2) << dry.err;
    EXPECT_TRUE(unchanged_but_reports().empty()) << unchanged_but_reports().text();
    ExeResult cap = travo({"compare", "T", "-m", "T.mst", "--remove-extras", "--max-remove", "1", "-r", "j/cap.txt"});
    EXPECT_EQ(cap.status, 4);
    EXPECT_NE(cap.err.find("2 extras would go, more than --max-remove 1"), std::string::npos) << cap.err;
    EXPECT_TRUE(unchanged_but_reports().empty()) << unchanged_but_reports().text();

    ExeResult real = travo({"compare", "T", "-m", "T.mst", "--remove-extras", "--max-remove", "2", "-r", "j/real.txt"});
    EXPECT_EQ(real.status, 2) << real.err;
    const std::vector<std::string> previewed = removal_lines(w.read("j/dry.txt"));
    EXPECT_EQ(previewed, removal_lines(w.read("j/real.txt"))) << w.read("j/dry.txt") << w.read("j/real.txt");
    const std::vector<std::string> expected = {
        "kept file reason=older_than_the_master_file 'renamed to.txt'",
        "removed file 'new.txt'",
        "unable file 'ro.txt'",
        "removed file 'newdir/gone.txt'",
        "unable file 'newdir/ro inner.txt'",
        "unable dir 'newdir'",
        "kept file reason=the_master_file 'copy.mst'",
    };
    std::vector<std::string> sorted = previewed, want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want) << w.read("j/real.txt");
    // The same reasons on standard error, in the preview as in the removal.
    for (const ExeResult* r : {&dry, &real}) {
        EXPECT_NE(r->err.find("ro.txt' not removed: it is read-only"), std::string::npos) << r->err;
        EXPECT_NE(r->err.find("newdir' not removed: it holds entries that stay"), std::string::npos) << r->err;
    }
    const InventoryDiff d = unchanged_but_reports();
    EXPECT_EQ(d.removed, (std::vector<std::string>{"T/new.txt", "T/newdir/gone.txt"})) << d.text();
    EXPECT_TRUE(d.added.empty() && d.changed.empty()) << d.text();
}

// Extras a user who is not root may not unlink (in a directory the user
// cannot write, or another's file in a sticky directory): the preview and
// the cap name them as the removal then meets them, not as going.
TEST(Preview, WhatTheSystemWouldRefuseThisUserIsNotPreviewedAsGoing) {
    TempDir w, scratch;
    std::optional<Unprivileged> nobody;
    if (geteuid() == 0) {
        nobody = unprivileged_user(TRAVO_LINUX_EXE);
        ASSERT_TRUE(nobody);
    }
    w.write("T/kept.txt", "recorded\n");
    w.mkdir("j");
    if (nobody) {
        ASSERT_TRUE(hand_over(w.path(), nobody->user));
    }
    auto travo = [&](const std::vector<std::string>& args) {
        ExeRunner as;
        if (nobody) as.user = std::make_pair(nobody->user.uid, nobody->user.gid);
        return run_exe(nobody ? nobody->exe : std::string(TRAVO_LINUX_EXE), args, {}, w.path(), scratch.path(),
                       ExeLimits{}, as);
    };
    ASSERT_EQ(travo({"create", "T", "-o", "T.mst"}).status, 0);
    ASSERT_TRUE(age_master(w / "T.mst"));
    w.write("T/new.txt", "new\n");
    w.write("T/locked/mine.txt", "new, in a directory its user cannot write\n");
    if (nobody) {
        w.write("T/sticky/roots.txt", "new, root's, in a sticky directory\n");
        ASSERT_TRUE(chown_tree(w / "T/new.txt", nobody->user) && chown_tree(w / "T/locked", nobody->user));
        // As /tmp is: root's, and everyone's to write in.
        chmod((w / "T/sticky").c_str(), 01777);
    }
    chmod((w / "T/locked").c_str(), 0555);
    if (nobody) chmod(w.path().c_str(), 0755);
    const Inventory before = take_inventory(w / "T");
    ExeResult dry = travo({"compare", "T", "-m", "T.mst", "--remove-extras", "--dry-run", "-r", "j/dry.txt"});
    EXPECT_EQ(dry.status, 2) << dry.err;
    EXPECT_NE(unwrapped(dry.err).find("mine.txt' not removed: the system would refuse it: Permission denied"),
              std::string::npos)
        << dry.err;
    ExeResult cap = travo({"compare", "T", "-m", "T.mst", "--remove-extras", "--max-remove", "1", "-r", "j/r.txt"});
    EXPECT_EQ(cap.status, 2) << cap.err;
    EXPECT_EQ(removal_lines(w.read("j/dry.txt")), removal_lines(w.read("j/r.txt")))
        << w.read("j/dry.txt") << w.read("j/r.txt");
    EXPECT_NE(w.read("j/r.txt").find("\nremoved file 'new.txt'\n"), std::string::npos) << w.read("j/r.txt");
    EXPECT_NE(w.read("j/r.txt").find("\nunable dir 'locked'\n"), std::string::npos);
    if (nobody) {
        EXPECT_NE(w.read("j/r.txt").find("\nunable file 'sticky/roots.txt'\n"), std::string::npos);
    }
    const InventoryDiff d = diff_inventories(before, take_inventory(w / "T"));
    EXPECT_EQ(d.removed, std::vector<std::string>{"new.txt"}) << d.text();
    chmod((w / "T/locked").c_str(), 0755);
}

// A master file of travo's whose form line is gone, or stands elsewhere, is
// damaged: read by a faithful build's rules its escaped names would pair
// with nothing, and every entry spelt with an escape would be removed.
TEST(Preview, AMasterFileThatLostItsFormLineIsRefusedAsDamaged) {
    TempDir w, scratch;
    w.write("T/a b", "recorded\n");
    w.write("T/plain", "recorded\n");
    auto travo = [&](const std::vector<std::string>& args) {
        return run_exe(TRAVO_LINUX_EXE, args, {}, w.path(), scratch.path());
    };
    ASSERT_EQ(travo({"create", "T", "-o", "T.mst"}).status, 0);
    const std::string made = w.read("T.mst");
    const size_t at = made.find("//travo-form linux\r\n");
    ASSERT_NE(at, std::string::npos);
    std::string lost = made, moved = made;
    lost.erase(at, 20);
    moved.erase(at, 20);
    moved.insert(moved.find("//travo-origin"), "// a note\r\n");
    moved.insert(moved.find("\n", moved.find("//travo-origin")) + 1, "//travo-form linux\r\n");
    for (const std::string& text : {lost, moved}) {
        w.write("T.mst", text);
        ASSERT_TRUE(age_master(w / "T.mst"));
        const Inventory before = take_inventory(w / "T");
        ExeResult r = travo({"compare", "T", "-m", "T.mst", "--remove-extras"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("has lost its form line"), std::string::npos) << r.err;
        EXPECT_TRUE(diff_inventories(before, take_inventory(w / "T")).empty());
    }
}

// The files the shell opened the run's standard output and error on, in
// the tree: the run's own, kept as its report is.
TEST(Preview, TheRunsOwnStandardStreamsInTheTreeAreKept) {
    TempDir w, scratch;
    w.write("T/kept.txt", "recorded\n");
    ASSERT_EQ(run_exe(TRAVO_LINUX_EXE, {"create", "T", "-o", "T.mst"}, {}, w.path(), scratch.path()).status, 0);
    ASSERT_TRUE(age_master(w / "T.mst"));
    w.write("T/travo.log", "an earlier run's notes\n");
    w.write("T/out.txt", "an earlier run's output\n");
    w.write("T/new.txt", "new\n");
    ExeResult r = run_exe(
        "/bin/bash", {"-c", "\"$0\" compare -q T -m T.mst --remove-extras >>T/out.txt 2>>T/travo.log", TRAVO_LINUX_EXE},
        {}, w.path(), scratch.path());
    EXPECT_EQ(r.status, 2) << w.read("T/travo.log");
    EXPECT_FALSE(w.exists("T/new.txt"));
    EXPECT_EQ(w.read("T/out.txt").rfind("an earlier run's output\n", 0), 0u);
    EXPECT_EQ(w.read("T/travo.log").rfind("an earlier run's notes\n", 0), 0u);
}

// A pattern means the same at the create and at a compare run under
// another locale (cron's "C"): "?" is one character of UTF-8 in both.
TEST(Preview, APatternMatchesAlikeInEveryLocale) {
    TempDir w, scratch;
    w.write("T/kept.txt", "recorded\n");
    w.write("T/\xc3\xa9.log", "left out by the pattern\n");
    ASSERT_EQ(run_exe(TRAVO_LINUX_EXE, {"create", "T", "-o", "T.mst", "-e", "?.log"}, {{"LC_ALL", "C.UTF-8"}}, w.path(),
                      scratch.path())
                  .status,
              0);
    ASSERT_TRUE(age_master(w / "T.mst"));
    w.write("T/\xc3\xa0.log", "new, and left out by the pattern too\n");
    ExeResult r = run_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "T.mst", "--remove-extras"}, {{"LC_ALL", "C"}},
                          w.path(), scratch.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(w.exists("T/\xc3\xa9.log"));
    EXPECT_TRUE(w.exists("T/\xc3\xa0.log"));
}

// ---- Every removal in every record --------------------------------------------

// A tree of one recorded file, its master file beside it made long ago, and
// j for the JSON files.
class EveryRecord : public testing::Test {
protected:
    void SetUp() override {
        w.write("T/recorded.txt", "recorded\n");
        w.mkdir("j");
        ASSERT_EQ(run_exe(TRAVO_LINUX_EXE, {"create", "T", "-o", "T.mst"}, {}, w.path(), scratch.path()).status, 0);
        ASSERT_TRUE(age_master(w / "T.mst"));
    }
    TempDir w, scratch;
};

// The --json file meets a file-size limit during the removal (its names
// spelt six bytes a byte there, so it outgrows the report): the removal stops
// at the first record that cannot be written, and every file removed is in it.
TEST_F(EveryRecord, AJsonFileThatCannotBeWrittenStopsTheRemoval) {
    const std::string name(40, '\xff');
    for (int i = 0; i < 400; ++i) w.write("T/" + name + std::to_string(i), "x");
    // What the JSON file holds before its first removal record, measured on
    // a dry run: the limit lets a few removal records in after it.
    ExeResult dry = run_exe(
        TRAVO_LINUX_EXE, {"compare", "T", "-m", "T.mst", "--remove-extras", "--dry-run", "-q", "--json", "j/dry.json"},
        {}, w.path(), scratch.path());
    ASSERT_EQ(dry.status, 2) << dry.err;
    const std::string previewed = w.read("j/dry.json");
    const size_t first = previewed.find("{\"kind\":\"would_remove\"");
    ASSERT_NE(first, std::string::npos);
    const size_t record = previewed.find('\n', first) + 1 - first;
    const Inventory before = take_inventory(w / "T");
    ExeResult r =
        run_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "T.mst", "--remove-extras", "-q", "--json", "j/out.json"}, {},
                w.path(), scratch.path(), static_cast<long>(first + 20 * record));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--json file 'j/out.json' cannot be written"), std::string::npos) << r.err;
    const InventoryDiff d = diff_inventories(before, take_inventory(w / "T"));
    EXPECT_FALSE(d.removed.empty());
    EXPECT_LT(d.removed.size(), 400u);
    EXPECT_TRUE(d.added.empty() && d.changed.empty()) << d.text();
    const std::string json = w.read("j/out.json");
    std::string escaped;
    for (int i = 0; i < 40; ++i) escaped += "\\udcff";
    for (const std::string& gone : d.removed)
        EXPECT_NE(json.find("{\"kind\":\"removed\",\"type\":\"file\",\"path\":\"" + escaped + gone.substr(40) + "\""),
                  std::string::npos)
            << printable(gone);
    // No zeros of room taken ahead are left in it.
    EXPECT_EQ(json.find('\0'), std::string::npos);
}

// Killed in the midst of option R, the --json file holds whole records and
// nothing of the room taken ahead for the next: every line reads as JSON.
TEST_F(EveryRecord, AJsonFileOfARunKilledDuringTheRemovalHoldsNoRoomTakenAhead) {
    for (int i = 0; i < 3000; ++i) w.write("T/extra" + std::to_string(i), "x");
    const pid_t pid =
        start_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "T.mst", "--remove-extras", "-q", "--json", "j/out.json"}, {},
                  w.path(), scratch.path(), ExeLimits{});
    ASSERT_GT(pid, 0);
    // Killed once the first removals are recorded, or let end if it is faster.
    int status = 0;
    for (int tries = 0; tries < 20000; ++tries) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (w.read("j/out.json").find("\"kind\":\"removed\"") != std::string::npos) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(100);
    }
    exe_result(status, scratch.path());
    const std::string json = w.read("j/out.json");
    EXPECT_NE(json.find("\"kind\":\"removed\""), std::string::npos);
    EXPECT_EQ(json.find('\0'), std::string::npos) << json.size();
    EXPECT_TRUE(json.empty() || json.back() == '\n');
}

// With -q the report is a working file nobody named: a failure to write it
// says so, not a name the user never gave.
TEST_F(EveryRecord, AWorkingReportThatCannotBeWrittenIsCalledWhatItIs) {
    for (int i = 0; i < 200; ++i) w.write("T/extra" + std::to_string(i), "x");
    ExeResult r = run_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "T.mst", "-q"}, {}, w.path(), scratch.path(), 4096L);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("travo: report kept as a working file in '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("' cannot be written"), std::string::npos) << r.err;
}

// ---- The time-zone hint ------------------------------------------------------

struct ZoneCase {
    const char* exe;
    bool linux_cli;
};
// Named in the test's output by the program it runs.
void PrintTo(const ZoneCase& c, std::ostream* os) {
    const std::string_view exe = c.exe;
    *os << exe.substr(exe.rfind('/') + 1);
}

class TimeZoneHint : public testing::TestWithParam<ZoneCase> {
protected:
    ExeResult run(const std::vector<std::string>& linux_args, const std::vector<std::string>& dos_args,
                  const char* tz) {
        const ZoneCase& z = GetParam();
        std::map<std::string, std::string> env{{"TZ", tz}};
        // D is the work place, so D:\T.MST and the Linux path w / "T.MST" are one file, and the
        // checks can read the same OUT.TXT for each build.
        if (!z.linux_cli) env["TRAVO_DRIVES"] = "C=" + (w / "T") + ";D=" + w.path() + ";R=" + (w / "r") + "|RAMKO";
        return run_exe(z.exe, z.linux_cli ? linux_args : dos_args, env, w / "T", scratch.path());
    }
    TempDir w, scratch;
};

TEST_P(TimeZoneHint, EveryTimeOffByTheSameHoursIsToldOnceOnStandardError) {
    w.write("T/A.TXT", "a\n");
    w.write("T/SUB/B.TXT", "b\n");
    w.mkdir("r");
    ExeResult r = run({"create", ".", "-o", w / "T.MST"}, {"/MX", "C:\\", "D:\\T.MST"}, "UTC0");
    ASSERT_TRUE(r.status == 0 || r.status == 3) << r.err;
    const char* zone = "XXX-3";
    if (GetParam().linux_cli) {
        // travo records times in UTC: another zone is no change. A tree
        // whose every time moved by whole hours (a copy made under another
        // zone) is what the hint is for.
        r = run({"compare", ".", "-m", w / "T.MST", "-q"}, {}, zone);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* entry : {"T/A.TXT", "T/SUB", "T/SUB/B.TXT"}) {
            struct stat st;
            ASSERT_EQ(stat((w / entry).c_str(), &st), 0);
            timespec times[2] = {st.st_atim, st.st_mtim};
            times[1].tv_sec += 3 * 3600;
            ASSERT_EQ(utimensat(AT_FDCWD, (w / entry).c_str(), times, 0), 0);
        }
        zone = "UTC0";
    }
    // Three hours east of where the master file was written.
    r = run({"compare", ".", "-m", w / "T.MST", "-r", w / "OUT.TXT"}, {"/SDTAB", "C:\\", "D:\\T.MST", "D:\\OUT.TXT"},
            zone);
    EXPECT_EQ(r.status, 2);
    // The master file's zone from this one: three hours west.
    EXPECT_NE(unwrapped(r.err).find("3 hours later than the master file's: it was likely written under another time "
                                    "zone (UTC offset -3 hours from this one)"),
              std::string::npos)
        << r.err;
    // The faithful builds lay a note out within a screen's 80 columns;
    // travo writes one line a message.
    EXPECT_TRUE(GetParam().linux_cli ? lines_of_err(r.err) == 1 : lines_within(r.err)) << r.err;
    EXPECT_EQ(w.read("OUT.TXT").find("zone"), std::string::npos);
    // One more change that is not that shift: no hint.
    set_time(w / "T/A.TXT", std::time(nullptr) - 1800);
    r = run({"compare", ".", "-m", w / "T.MST", "-r", w / "OUT.TXT"}, {"/SDTAB", "C:\\", "D:\\T.MST", "D:\\OUT.TXT"},
            zone);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find("time zone"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(AllThree, TimeZoneHint,
                         testing::Values(ZoneCase{TRAVO_LINUX_EXE, true}, ZoneCase{TRAVO_OS2_EXE, false},
                                         ZoneCase{TRAVO_DOS_EXE, false}),
                         [](const testing::TestParamInfo<ZoneCase>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // executable's path cannot serve. The names for the last two rest on
                             // their position in the list above.
                             return std::string(i.param.linux_cli ? "Travo" : i.index == 1 ? "Os2" : "Dos");
                         });

// A master file touched after extras appeared keeps them from option R as
// older than it; standard error says how many the rule kept, and why.
class KeepRuleCount : public TimeZoneHint {
protected:
    ExeResult create() { return run({"create", ".", "-o", w / "T.MST"}, {"/MX", "C:\\", "D:\\T.MST"}, "UTC0"); }
    ExeResult compare_r() {
        return run({"compare", ".", "-m", w / "T.MST", "--remove-extras", "-r", w / "OUT.TXT"},
                   {"/SDTAWRB", "C:\\", "D:\\T.MST", "D:\\OUT.TXT"}, "UTC0");
    }
};

TEST_P(KeepRuleCount, ExtrasKeptAsOlderThanTheMasterFileAreCountedOnStandardError) {
    w.write("T/A.TXT", "a\n");
    w.write("T/SUB/B.TXT", "b\n");
    w.write("S/SENTINEL.TXT", "beside\n");
    w.mkdir("r");
    ExeResult r = create();
    ASSERT_TRUE(r.status == 0 || r.status == 3) << r.err;
    w.write("T/OLD1.TXT", "extra\n");
    w.write("T/SUB/OLD 2.TXT", "extra\n");
    // Touched after the extras came: they are older than its time now.
    const timespec later[2] = {{std::time(nullptr) + 60, 0}, {std::time(nullptr) + 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (w / "T.MST").c_str(), later, 0), 0);
    Inventory before = take_inventory(w.path());
    r = compare_r();
    EXPECT_EQ(r.status, 2) << r.err;
    Inventory now = take_inventory(w.path());
    now.erase("OUT.TXT");
    before.erase("OUT.TXT");
    EXPECT_TRUE(diff_inventories(before, now).empty()) << diff_inventories(before, now).text();
    const std::string program =
        GetParam().linux_cli ? "travo" : std::filesystem::path(GetParam().exe).filename().string();
    // In travo's words where travo tells it.
    const std::string option = GetParam().linux_cli ? "--remove-extras" : "option R";
    EXPECT_NE(r.err.find(program + ": " + option + " kept 2 extras older than the master file, so not new\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(GetParam().linux_cli || lines_within(r.err)) << r.err;

    // Aged, the master file keeps nothing of what came since: no such line.
    ASSERT_TRUE(age_master(w / "T.MST"));
    r = compare_r();
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(w.exists("T/OLD1.TXT") || w.exists("T/SUB/OLD 2.TXT"));
    EXPECT_EQ(r.err.find("option R kept"), std::string::npos) << r.err;
    EXPECT_EQ(w.read("S/SENTINEL.TXT"), "beside\n");
}

INSTANTIATE_TEST_SUITE_P(AllThree, KeepRuleCount,
                         testing::Values(ZoneCase{TRAVO_LINUX_EXE, true}, ZoneCase{TRAVO_OS2_EXE, false},
                                         ZoneCase{TRAVO_DOS_EXE, false}),
                         [](const testing::TestParamInfo<ZoneCase>& i) {
                             return std::string(i.param.linux_cli ? "Travo" : i.index == 1 ? "Os2" : "Dos");
                         });

}  // namespace
}  // namespace travo::test
