// Option R on hostile trees: each row builds a tree with a sentinel beside
// it, runs the executables, and checks with a full inventory of the drive
// that nothing changed but the entries the row names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/host_files.h"
#include "support/note_text.h"
#include "support/removal_lines.h"
#include "support/run_as.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

const char* const kStructureError = "ERROR - Master file structure error.      ";
const char* const kInvalidListItem = "ERROR - Invalid list item.                ";
const char* const kUnreadableDir = "ERROR - Unable to read directory.         ";
const char* const kNotChecked = " not checked:\n";

// A directory's names a line each in the host's listing order, each line
// after a line feed, so that "\nNAME\n" finds any.
std::string listing_lines(const std::string& dir) {
    std::string order = "\n";
    for (const std::string& name : listing_order(dir)) order += name + '\n';
    return order;
}

// The drive: C holds the tree T and the sentinels beside it, D the master
// file and the report, R is the fast drive (by its label).
class Scene {
public:
    explicit Scene(const Exe& exe) : exe(exe), path(exe.path) {
        drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
        start = c.path();
    }
    Exe exe;
    std::string path;  // the executable run: a copy where a user dropped to can run it
    TempDir c, d, r, scratch;
    std::string drives;
    std::string start;  // the working directory of a run
    RunLimits limits;
    std::string report;
    std::map<std::string, std::string> env;  // beside the drive table

    ExeResult run(const std::vector<std::string>& args) {
        std::map<std::string, std::string> all = env;
        all["TRAVO_DRIVES"] = drives;
        return run_exe_limited(path, args, all, start, scratch.path(), limits);
    }
    // T/KEEP.TXT, T/SUB/A.TXT, T/SUB/B.TXT; SENTINEL/ beside the tree.
    void standard_tree() {
        c.write("T/KEEP.TXT", "keep");
        c.write("T/SUB/A.TXT", "a");
        c.write("T/SUB/B.TXT", "bb");
        c.write("SENTINEL/FILE.TXT", "precious");
        c.write("SENTINEL/INNER/DEEP.TXT", "deep");
    }
    // The master file is aged: the extras a row makes next come long after it.
    ExeResult create(const std::string& tree = "T", const std::string& master = "T.MST") {
        ExeResult res = create_fresh(tree, master);
        age_master(d.path() + "/" + master);
        return res;
    }
    // As written now: what was there before it predates it.
    ExeResult create_fresh(const std::string& tree = "T", const std::string& master = "T.MST") {
        return run({"/MX", "C:\\" + tree, "D:\\" + master});
    }
    ExeResult compare_r(const std::string& tree = "T", const std::string& master = "T.MST",
                        const std::string& out = "OUT.TXT") {
        ExeResult res = run({"/SDTAWRB", "C:\\" + tree, "D:\\" + master, "D:\\" + out});
        report = d.read(out);
        return res;
    }
    Inventory snap() const { return take_inventory(c.path()); }
    std::string message(const ExeResult& res) const { return res.cells(15, 20, 42); }
    bool ram_disk_empty() const { return std::filesystem::is_empty(r.path()); }

    // Option R where every extra is a name this build cannot hold: nothing
    // goes, the compare succeeds, and standard error counts the hidden names.
    void compare_r_keeping_hidden_extras() {
        Inventory before = snap();
        ExeResult res = compare_r();
        expect_only_removed(before);
        EXPECT_EQ(res.status, 0) << report.substr(0, 4000);
        EXPECT_NE(res.err.find(kNotChecked), std::string::npos) << res.err;
    }

    // Since `before`, the drive changed only by removals: each of `must`,
    // and perhaps some of `may`.
    void expect_only_removed(const Inventory& before, const std::set<std::string>& must = {},
                             const std::set<std::string>& may = {}) const {
        InventoryDiff diff = diff_inventories(before, snap());
        std::string unexpected, kept;
        for (auto& p : diff.removed)
            if (!must.count(p) && !may.count(p)) unexpected += "  " + printable(p) + "\n";
        for (auto& p : must)
            if (std::find(diff.removed.begin(), diff.removed.end(), p) == diff.removed.end())
                kept += "  " + printable(p) + "\n";
        std::string why = "changes on drive C:\n" + diff.text() + "report:\n" + report.substr(0, 6000);
        EXPECT_TRUE(diff.added.empty() && diff.changed.empty() && unexpected.empty()) << "removed, not meant to be:\n"
                                                                                      << unexpected << why;
        EXPECT_TRUE(kept.empty()) << "kept, meant to be removed:\n" << kept << why;
    }
};

// Extras deep below recorded directories, beside recorded directories that
// hold none, an extra directory with what it holds and a read-only extra:
// the removal holds only these and the way to them, and does exactly what
// its dry run said, no more.
void deep_extras_among_recorded_directories(Scene& s) {
    s.standard_tree();
    s.c.write("T/DEEP/L1/L2/F.TXT", "recorded");
    s.c.write("T/DEEP/L1/G.TXT", "recorded");
    s.c.write("T/OTHER/O.TXT", "recorded");
    s.c.write("T/OTHER/IN/I.TXT", "recorded");
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/DEEP/L1/L2/NEW 1.TXT", "new");
    s.c.write("T/DEEP/L1/L2/RO.TXT", "new, read-only");
    chmod((s.c / "T/DEEP/L1/L2/RO.TXT").c_str(), 0444);
    s.c.write("T/DEEP/L1/NEWDIR/IN.TXT", "new");
    s.c.mkdir("T/DEEP/L1/NEWDIR/EMPTY");
    s.c.write("T/OTHER/IN/NEW2.TXT", "new");
    const Inventory before = s.snap();
    s.env["TRAVO_MAX_REMOVE"] = "0";
    ASSERT_EQ(s.compare_r().status, 2);
    s.expect_only_removed(before);
    const std::string preview = s.report;
    s.env.erase("TRAVO_MAX_REMOVE");
    ASSERT_EQ(s.compare_r().status, 2);
    EXPECT_EQ(removal_lines(preview), removal_lines(s.report)) << preview << s.report;
    std::vector<std::string> lines = removal_lines(s.report);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Removed directory C:\\T\\DEEP\\L1\\NEWDIR\r",
                         "Removed directory C:\\T\\DEEP\\L1\\NEWDIR\\EMPTY\r",
                         "Removed file C:\\T\\DEEP\\L1\\L2\\NEW 1.TXT\r",
                         "Removed file C:\\T\\DEEP\\L1\\NEWDIR\\IN.TXT\r",
                         "Removed file C:\\T\\OTHER\\IN\\NEW2.TXT\r",
                         "Unable to remove file C:\\T\\DEEP\\L1\\L2\\RO.TXT\r",
                     }))
        << s.report;
    s.expect_only_removed(before, {"T/DEEP/L1/L2/NEW 1.TXT", "T/DEEP/L1/NEWDIR", "T/DEEP/L1/NEWDIR/IN.TXT",
                                   "T/DEEP/L1/NEWDIR/EMPTY", "T/OTHER/IN/NEW2.TXT"});
    chmod((s.c / "T/DEEP/L1/L2/RO.TXT").c_str(), 0644);
}

struct Row {
    const char* name;
    bool dos, os2;  // the builds it applies to
    std::function<void(Scene&)> body;
};

// Names holding a backslash are hidden from the OS/2 build, never resolved as paths.
void backslash_climbs_to_sibling(Scene& s) {
    s.standard_tree();
    s.c.write("VICTIM/FILE.TXT", "victim");
    ASSERT_EQ(s.create().status, 3);
    s.c.mkdir("T/..\\VICTIM");
    s.compare_r_keeping_hidden_extras();
    EXPECT_EQ(s.report.find("VICTIM"), std::string::npos) << s.report;
}

void backslash_name_beside_recorded_path(Scene& s) {
    s.standard_tree();
    s.c.write("T/a/b", "recorded");
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/a\\b", "extra");
    s.compare_r_keeping_hidden_extras();
}

void directory_named_backslash(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.mkdir("T/\\");
    s.compare_r_keeping_hidden_extras();
}

void name_climbing_out_of_the_drive(Scene& s) {
    s.standard_tree();
    s.c.write("SOMEDIR/secret.txt", "secret");
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/..\\..\\..\\..\\..\\..\\..\\SOMEDIR\\secret.txt", "bait");
    s.compare_r_keeping_hidden_extras();
    EXPECT_EQ(s.c.read("SOMEDIR/secret.txt"), "secret");
}

// "a:" in a host spelling is never read as a drive.
void colon_name_read_as_drive(Scene& s) {
    s.standard_tree();
    s.c.mkdir("T/a:b");
    s.c.write("T/b/X", "recorded");
    s.c.write("b/X", "outside");
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/a:b/X", "extra");
    s.compare_r_keeping_hidden_extras();
}

// Extras the build cannot name are hidden, never removed; so are both
// spellings of a DOS name that the host holds twice.
void names_the_build_cannot_hold_are_never_removed(Scene& s) {
    s.standard_tree();
    s.c.write("T/TWIN.TXT", "recorded");
    ASSERT_EQ(s.create().status, 3);
    std::set<std::string> hostile = {"x*y",
                                     "q?",
                                     "\"",
                                     "<a>",
                                     "|",
                                     "\x01"
                                     "ctl",
                                     "del\x7f",
                                     "\xb0"
                                     "lone",
                                     "DIRECTORYEND",
                                     "directoryend"};
    for (const std::string& n : hostile) s.c.write("T/" + n, "extra");
    s.c.mkdir("T/d*r");
    s.c.write("T/d*r/IN.TXT", "inside");
    if (s.exe.dos) s.c.write("T/twin.txt", "its twin");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    // The DOS build no longer sees TWIN.TXT: missing, not removed.
    EXPECT_EQ(res.status, s.exe.dos ? 2 : 0) << s.report;
    EXPECT_NE(res.err.find(kNotChecked), std::string::npos) << res.err;
}

// A Perl library's Pod and pod, an npm package's README.md and readme.md.
void case_twins_compare_unchanged(Scene& s) {
    s.standard_tree();
    s.c.write("T/Pod/Simple.pm", "simple");
    s.c.write("T/Pod/Usage.pm", "usage");
    s.c.write("T/pod/perlfunc.pod", "perlfunc");
    s.c.write("T/README.md", "readme one");
    s.c.write("T/readme.md", "readme two, longer");
    ASSERT_EQ(s.create().status, 3);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report;
    EXPECT_NE(s.report.find("Missing :   0  Miscompares :   0  Extras :   0"), std::string::npos) << s.report;
    EXPECT_EQ(res.err.find(kNotChecked), std::string::npos) << res.err;
}

// A new FOO listed before a recorded Foo: Foo pairs with its own spelling,
// FOO is the extra. The DOS build hides both spellings and removes neither.
void new_spelling_listed_before_recorded(Scene& s) {
    s.standard_tree();
    const int pairs = 12;
    for (int i = 0; i < pairs; ++i) {
        s.c.write("T/Foo" + std::to_string(i), "recorded " + std::to_string(i));
        s.c.write("T/Dir" + std::to_string(i) + "/IN.TXT", "inside");
    }
    ASSERT_EQ(s.create().status, 3);
    std::set<std::string> extras;
    for (int i = 0; i < pairs; ++i) {
        s.c.write("T/FOO" + std::to_string(i), "new");
        s.c.mkdir("T/DIR" + std::to_string(i));
        extras.insert("T/FOO" + std::to_string(i));
        extras.insert("T/DIR" + std::to_string(i));
    }
    std::string order = listing_lines(s.c / "T");
    bool new_first = false;
    for (int i = 0; i < pairs; ++i) {
        std::string n = std::to_string(i);
        if (order.find("\nFOO" + n + "\n") < order.find("\nFoo" + n + "\n") ||
            order.find("\nDIR" + n + "\n") < order.find("\nDir" + n + "\n"))
            new_first = true;
    }
    if (!new_first) GTEST_SKIP() << "this file system lists every new spelling after the recorded one";
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    if (s.exe.dos)
        s.expect_only_removed(before);
    else
        s.expect_only_removed(before, extras);
    EXPECT_EQ(res.status, 2);
    if (!s.exe.dos) {
        EXPECT_NE(s.report.find("Missing :   0  Miscompares :   0"), std::string::npos) << s.report;
    }
}

// A copy of a real system tree: a Perl library holds both Pod and pod.
void real_system_tree_compares_unchanged(Scene& s) {
    std::string source;
    for (const char* dir : {"/usr/share/perl", "/usr/lib/x86_64-linux-gnu/perl-base", "/usr/share/perl5"})
        if (std::filesystem::is_directory(dir)) {
            source = dir;
            break;
        }
    if (source.empty()) GTEST_SKIP() << "no Perl library on this system";
    std::error_code ec;
    std::filesystem::copy(source, s.c / "T",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
    ASSERT_FALSE(ec) << ec.message();
    s.c.write("SENTINEL/FILE.TXT", "precious");
    ASSERT_EQ(s.create().status, 3);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report.substr(0, 4000);
}

// As on DOS and OS/2, a read-only file is not deleted, even by root.
void read_only_files_are_kept(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/X/RO.TXT", "read only");
    s.c.write("T/X/W.TXT", "writable");
    s.c.write("T/RO2.TXT", "read only too");
    s.c.write("T/NEW.TXT", "new");
    chmod((s.c / "T/X/RO.TXT").c_str(), 0444);
    chmod((s.c / "T/RO2.TXT").c_str(), 0444);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before, {"T/X/W.TXT", "T/NEW.TXT"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(s.report.find("Unable to remove file C:\\T\\X\\RO.TXT\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Unable to remove directory C:\\T\\X\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Unable to remove file C:\\T\\RO2.TXT\r\n"), std::string::npos) << s.report;
    EXPECT_LT(s.report.find("Unable to remove file C:\\T\\X\\RO.TXT"),
              s.report.find("Unable to remove directory C:\\T\\X"));
    EXPECT_EQ(res.err.find(kNotChecked), std::string::npos) << res.err;
}

// A read-only directory is not removed either, even by root and empty.
void read_only_directories_are_kept(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.mkdir("T/RODIR");
    s.c.mkdir("T/X/RODIR");
    s.c.write("T/NEW.TXT", "new");
    chmod((s.c / "T/RODIR").c_str(), 0555);
    chmod((s.c / "T/X/RODIR").c_str(), 0555);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before, {"T/NEW.TXT"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(s.report.find("Unable to remove directory C:\\T\\RODIR\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Unable to remove directory C:\\T\\X\\RODIR\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Unable to remove directory C:\\T\\X\r\n"), std::string::npos) << s.report;
}

// A list item the list line cannot carry is refused before anything is written.
void list_item_refused(Scene& s, const std::string& item) {
    s.standard_tree();
    Inventory before = s.snap();
    ExeResult res = s.run({"/MX", "C:\\T", "D:\\T.MST", "/I", item});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(s.message(res), kInvalidListItem);
    EXPECT_FALSE(s.d.exists("T.MST")) << s.d.read("T.MST");
    // Whatever was written, R on it must not take the tree apart.
    if (s.d.exists("T.MST")) s.compare_r();
    s.expect_only_removed(before);
}

std::string with_early_root_marker(const std::string& master) {
    size_t header_end = master.find('\n') + 1;
    return master.substr(0, header_end) + "DIRECTORYEND        0 000000 000000 00 // End of C:\\T\\ Marker\r\n" +
           master.substr(header_end);
}

void early_root_end_marker(Scene& s) {
    s.standard_tree();
    s.c.write("T/A.TXT", "aa");
    ASSERT_EQ(s.create().status, 3);
    s.d.write("T.MST", with_early_root_marker(s.d.read("T.MST")));
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(s.message(res), kStructureError);
    EXPECT_TRUE(s.ram_disk_empty());
}

// A master file written by hand: the root listing closed at once, then A.TXT.
void early_root_end_marker_by_hand(Scene& s) {
    s.c.write("T/A.TXT", "aa");
    s.c.write("SENTINEL/FILE.TXT", "precious");
    s.d.write("T.MST",
              "!SUBTREE!\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of C:\\T\\ Marker\r\n"
              "A.TXT               2 221226 120000 20\r\n"
              "DIRECTORYEND        0 000000 000000 00 // End of C:\\T\\ Marker\r\n");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(s.message(res), kStructureError);
}

void entry_after_root_end_marker(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/NEW.TXT", "n");
    s.d.write("T.MST", s.d.read("T.MST") + "NEW.TXT             1 221226 120000 20\r\n");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(s.message(res), kStructureError);
}

// What an editor may leave after the last line is no structure error.
void blank_lines_and_ctrl_z_after_root_end_marker(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.d.write("T.MST", s.d.read("T.MST") + "\r\n\r\n\x1a");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report;
}

// Many R compares of two trees at once, each finding the fast drive by its label.
void concurrent_compares_on_one_fast_drive(Scene& s) {
    const int files = 400, pairs = 12, rounds = 6;
    for (const char* t : {"T1", "T2"}) {
        for (int i = 0; i < files; ++i) s.c.write(std::string(t) + "/F" + std::to_string(i) + ".TXT", t);
        s.c.write(std::string(t) + "/SUB/IN.TXT", t);
    }
    s.c.write("SENTINEL/FILE.TXT", "precious");
    ASSERT_EQ(s.create("T1", "T1.MST").status, 3);
    ASSERT_EQ(s.create("T2", "T2.MST").status, 3);
    for (int round = 0; round < rounds; ++round) {
        std::string extra = "E" + std::to_string(round) + ".TXT";
        s.c.write("T1/" + extra, "extra");
        s.c.write("T2/" + extra, "extra");
        Inventory before = s.snap();
        std::vector<std::unique_ptr<TempDir>> scratch;
        std::vector<ExeResult> results(2 * pairs);
        std::vector<std::string> outs(2 * pairs);
        std::vector<std::thread> runs;
        for (int k = 0; k < 2 * pairs; ++k) scratch.push_back(std::make_unique<TempDir>());
        for (int k = 0; k < 2 * pairs; ++k) {
            std::string tree = k % 2 ? "T2" : "T1";
            outs[k] = std::string(k % 2 ? "B" : "A") + std::to_string(round) + std::to_string(k / 2) + ".TXT";
            runs.emplace_back([&, k, tree] {
                results[k] =
                    run_exe_limited(s.path, {"/SDTAWRB", "C:\\" + tree, "D:\\" + tree + ".MST", "D:\\" + outs[k]},
                                    {{"TRAVO_DRIVES", s.drives}}, s.c.path(), scratch[k]->path());
            });
        }
        for (auto& t : runs) t.join();
        s.expect_only_removed(before, {"T1/" + extra, "T2/" + extra});
        for (int k = 0; k < 2 * pairs; ++k) {
            EXPECT_TRUE(results[k].status == 0 || results[k].status == 2)
                << "round " << round << " run " << k << " status " << results[k].status << ": " << s.message(results[k])
                << "\n"
                << results[k].err;
            std::string report = s.d.read(outs[k]);
            const char* other = k % 2 ? "C:\\T1\\" : "C:\\T2\\";
            EXPECT_EQ(report.find(other), std::string::npos) << "round " << round << " run " << k << "\n" << report;
            EXPECT_NE(report.find("Missing :   0  Miscompares :   0"), std::string::npos)
                << "round " << round << " run " << k << "\n"
                << report;
        }
        EXPECT_TRUE(s.ram_disk_empty()) << listing_lines(s.r.path());
        if (testing::Test::HasFailure()) break;
    }
}

// As root, the runs of a row drop to a user, who runs a copy of the build and
// is given the row's directories; false, the test failed, when that cannot be.
bool as_unprivileged(Scene& s) {
    if (geteuid() != 0) return true;
    std::optional<Unprivileged> drop = unprivileged_user(s.exe.path);
    if (!drop) return false;
    s.limits.user = drop->user;
    s.path = drop->exe;
    for (const TempDir* t : {&s.c, &s.d, &s.r, &s.scratch})
        if (!hand_over(t->path(), drop->user)) return false;
    return true;
}

void unreadable_directory_at_create(Scene& s) {
    s.standard_tree();
    s.c.write("T/LOCKED/IN.TXT", "locked");
    s.c.write("T/ZZZ.TXT", "z");
    ASSERT_TRUE(as_unprivileged(s));
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/NEW.TXT", "new");
    if (s.limits.user) {
        ASSERT_TRUE(hand_over(s.c.path(), *s.limits.user));
    }
    chmod((s.c / "T/LOCKED").c_str(), 0);
    if (geteuid() != 0 && access((s.c / "T/LOCKED").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads every directory";
    const Inventory masters = take_inventory(s.d.path());
    Inventory before = s.snap();
    ExeResult res = s.create();
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(s.message(res), kUnreadableDir);
    // The master file is never one that recorded the directory as empty:
    // the old one stays as it was, and nothing is left beside it.
    InventoryDiff diff = diff_inventories(masters, take_inventory(s.d.path()));
    EXPECT_TRUE(diff.empty()) << diff.text();
    s.expect_only_removed(before);
}

void unreadable_directory_at_compare(Scene& s) {
    s.standard_tree();
    ASSERT_TRUE(as_unprivileged(s));
    ASSERT_EQ(s.create().status, 3);
    chmod((s.c / "T/SUB").c_str(), 0);
    if (geteuid() != 0 && access((s.c / "T/SUB").c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads every directory";
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(s.report.find("Missing File :         C:\\T\\SUB\\A.TXT\r\n"), std::string::npos) << s.report;
}

bool on_file_system(const char* dir, long magic) {
    struct statfs fs;
    return statfs(dir, &fs) == 0 && static_cast<long>(fs.f_type) == magic;
}

// The kernel's views hold no data: they list as empty directories.
void pseudo_file_systems_list_empty(Scene& s) {
    s.drives = "C=/;D=" + s.d.path() + ";R=" + s.r.path() + "|RAMKO";
    s.limits.timeout_seconds = 60;
    s.c.write("SENTINEL/FILE.TXT", "precious");
    Inventory before = s.snap();
    bool any = false;
    for (auto [dir, magic] : {std::pair<const char*, long>{"/proc", 0x9fa0}, {"/sys", 0x62656572}}) {
        if (!on_file_system(dir, magic)) continue;
        any = true;
        std::string drive_path = std::string("C:\\") + (dir + 1);
        ExeResult res = s.run({"/MX", drive_path, "D:\\P.MST"});
        EXPECT_EQ(res.status, 3) << dir << "\n" << res.err;
        std::string master = s.d.read("P.MST");
        EXPECT_LT(std::count(master.begin(), master.end(), '\n'), 50) << dir << ": " << master.substr(0, 2000);
    }
    if (!any) GTEST_SKIP() << "neither /proc nor /sys is mounted";
    s.expect_only_removed(before);
}

// Links are files to the walk: never followed, at most removed themselves.
void links_out_of_the_tree_are_never_followed(Scene& s) {
    s.standard_tree();
    s.c.write("T/SWAP/IN.TXT", "recorded");
    ASSERT_EQ(s.create().status, 3);
    symlink("../SENTINEL", (s.c / "T/LINKD").c_str());
    symlink((s.c / "SENTINEL/FILE.TXT").c_str(), (s.c / "T/SUB/LINKF").c_str());
    // A recorded directory swapped for a link to the sentinel.
    std::filesystem::remove_all(s.c / "T/SWAP");
    symlink((s.c / "SENTINEL/INNER").c_str(), (s.c / "T/SWAP").c_str());
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before, {}, {"T/LINKD", "T/SUB/LINKF", "T/SWAP"});
    EXPECT_EQ(res.status, 2);
}

// A coarse clock tick passes: the times the kernel gives on either side differ.
void next_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
// Beyond the seconds the keep rule gives a master file's time: what is made
// now came after it.
void past_keep_margin() { std::this_thread::sleep_for(std::chrono::milliseconds(2300)); }

// The master file kept in the tree, named through a link outside it: the
// file in the tree is the run's own, never an extra.
void master_in_tree_through_a_link(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.run({"/MX", "C:\\T", "C:\\T\\T.MST"}).status, 3);
    ASSERT_EQ(symlink((s.c / "T/T.MST").c_str(), (s.d / "LINK.MST").c_str()), 0);
    Inventory before = s.snap();
    ExeResult res = s.compare_r("T", "LINK.MST");
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report;
}

// A name hidden by a rule at create and seen since (its case twin gone) was
// there, unchanged, when the master file was written: kept. What came into
// it after the create goes.
void hidden_at_create_then_seen(Scene& s) {
    s.standard_tree();
    s.c.write("T/src/MAIN.C", "main");
    s.c.write("T/SRC", "a file of the other case");
    next_tick();
    ASSERT_EQ(s.create_fresh().status, 3);
    past_keep_margin();
    std::filesystem::remove(s.c / "T/SRC");
    s.c.write("T/src/NEW.C", "added since");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before, {"T/src/NEW.C"});
    EXPECT_EQ(res.status, 2);
    if (s.exe.dos) {
        EXPECT_NE(s.report.find("Kept file C:\\T\\SRC\\MAIN.C (there before the master file was written)"),
                  std::string::npos)
            << s.report;
    }
}

// A recorded file that gains a twin of another case: the DOS build sees
// neither, calls the recorded one missing and says why; nothing recorded goes.
void twin_coming_since(Scene& s) {
    s.standard_tree();
    s.c.write("T/SUB/main.c", "recorded");
    ASSERT_EQ(s.create().status, 3);
    next_tick();
    s.c.write("T/SUB/MAIN.C", "new twin");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    EXPECT_EQ(res.status, 2);
    if (s.exe.dos) {
        s.expect_only_removed(before);
        EXPECT_NE(s.report.find("Missing File :         C:\\T\\SUB\\MAIN.C\r\n"), std::string::npos) << s.report;
        EXPECT_NE(
            unwrapped(res.err).find("C:\\T\\SUB\\MAIN.C: reported missing, hidden by a name equal but for case\n"),
            std::string::npos)
            << res.err;
    } else {
        s.expect_only_removed(before, {"T/SUB/MAIN.C"});
        EXPECT_EQ(res.err.find("reported missing"), std::string::npos) << res.err;
    }
}

// A create over a master file that has another name in the tree (a hard
// link) leaves that name the old content: it is recorded as a file of the
// tree, so the next compare finds it unchanged and R keeps it.
void hard_link_to_the_old_master_in_the_tree(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    ASSERT_EQ(link((s.d / "T.MST").c_str(), (s.c / "T/OLD.MST").c_str()), 0);
    const std::string old_master = s.d.read("T.MST");
    ASSERT_EQ(s.create().status, 3);
    EXPECT_EQ(s.c.read("T/OLD.MST"), old_master);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report;
    EXPECT_EQ(s.c.read("T/OLD.MST"), old_master);
}

// The fast drive mapped inside the tree: its working files are the run's own.
void fast_drive_inside_the_tree(Scene& s) {
    s.standard_tree();
    s.c.mkdir("T/RAM");
    s.drives = "C=" + s.c.path() + ";D=" + s.d.path() + ";R=" + (s.c / "T/RAM") + "|RAMKO";
    ASSERT_EQ(s.create().status, 3);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report;
    EXPECT_EQ(res.err, "");
}

// The report's file fills during the removals: every entry removed is in
// the report, and the removals stop at the first line it cannot take.
void report_fills_during_removal(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    for (int i = 0; i < 300; ++i) s.c.write("T/SUB/E" + std::to_string(i) + ".TXT", "x");
    ASSERT_EQ(s.run({"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\PLAIN.TXT"}).status, 2);
    s.limits.file_size = static_cast<long>(s.d.read("PLAIN.TXT").size()) + 1500;
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    EXPECT_EQ(res.status, 1) << s.message(res);
    InventoryDiff diff = diff_inventories(before, s.snap());
    EXPECT_FALSE(diff.removed.empty());
    EXPECT_LT(diff.removed.size(), 300u);
    for (const std::string& gone : diff.removed) {
        std::string dos = "C:\\" + gone;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        EXPECT_NE(s.report.find("Removed file " + dos + "\r\n"), std::string::npos) << gone;
    }
    EXPECT_TRUE(diff.added.empty() && diff.changed.empty()) << diff.text();
    EXPECT_TRUE(s.ram_disk_empty());
}

// A file another run holds open and locked (its report) is kept.
void another_runs_report_in_the_tree(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/THEIRS.TXT", "being written");
    int fd = open((s.c / "T/THEIRS.TXT").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    close(fd);
    s.expect_only_removed(before);
    EXPECT_NE(s.report.find("Kept file C:\\T\\THEIRS.TXT (in use by another run)\r\n"), std::string::npos) << s.report;
    EXPECT_EQ(res.status, 2);
}

// TRAVO_MAX_REMOVE: over the limit nothing goes; 0 lists what would go.
void removal_limit(Scene& s, const std::string& limit, bool removes, const std::string& says) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/NEW1.TXT", "1");
    s.c.write("T/NEW2.TXT", "2");
    s.c.write("T/NEWDIR/NEW3.TXT", "3");
    s.env["TRAVO_MAX_REMOVE"] = limit;
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    if (removes)
        s.expect_only_removed(before, {"T/NEW1.TXT", "T/NEW2.TXT", "T/NEWDIR", "T/NEWDIR/NEW3.TXT"});
    else
        s.expect_only_removed(before);
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(s.report.find(says), std::string::npos) << s.report;
    if (!removes) {
        EXPECT_NE(res.err, "");
    }
}

// The cap counts only what would go: read-only extras, and the directory
// that keeps one, stay whatever the cap, and the dry run says so as the
// removal does.
void removal_limit_counts_what_would_go(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/NEW1.TXT", "1");
    s.c.write("T/RO1.TXT", "read-only");
    s.c.write("T/RODIR/RO2.TXT", "read-only");
    chmod((s.c / "T/RO1.TXT").c_str(), 0444);
    chmod((s.c / "T/RODIR/RO2.TXT").c_str(), 0444);
    Inventory before = s.snap();
    s.env["TRAVO_MAX_REMOVE"] = "0";
    ASSERT_EQ(s.compare_r().status, 2);
    s.expect_only_removed(before);
    const std::string preview = s.report;
    EXPECT_NE(preview.find("Would remove file C:\\T\\NEW1.TXT\r\n"), std::string::npos) << preview;
    EXPECT_NE(preview.find("Unable to remove file C:\\T\\RODIR\\RO2.TXT\r\n"
                           "Unable to remove directory C:\\T\\RODIR\r\n"),
              std::string::npos)
        << preview;
    EXPECT_EQ(preview.find("Would remove file C:\\T\\RO"), std::string::npos) << preview;
    s.env["TRAVO_MAX_REMOVE"] = "1";
    ExeResult res = s.compare_r();
    EXPECT_EQ(res.status, 2);
    s.expect_only_removed(before, {"T/NEW1.TXT"});
    EXPECT_NE(s.report.find("Removed file C:\\T\\NEW1.TXT\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Unable to remove directory C:\\T\\RODIR\r\n"), std::string::npos) << s.report;
    for (const char* f : {"T/RO1.TXT", "T/RODIR/RO2.TXT"}) chmod((s.c / f).c_str(), 0644);
}

// The three drives as they stand: C the tree and its sentinel, D the master
// file, R the fast drive.
struct Drives {
    Inventory c, d, r;
};
Drives snap_drives(const Scene& s) { return {s.snap(), take_inventory(s.d.path()), take_inventory(s.r.path())}; }
void expect_drives_unchanged(const Scene& s, const Drives& before, const std::string& what) {
    const Drives now = snap_drives(s);
    for (auto [letter, was, is] :
         {std::tuple{'C', &before.c, &now.c}, {'D', &before.d, &now.d}, {'R', &before.r, &now.r}}) {
        InventoryDiff diff = diff_inventories(*was, *is);
        EXPECT_TRUE(diff.empty()) << what << ": drive " << letter << ":\n" << diff.text();
    }
}

// A Linux path where the option argument stands: its letters hold R (and
// /proc/self/cwd/T/SUB also B, so the run would not wait). With C:\CDRIVE.MST
// there, each would compare the whole of C and remove the new files.
void linux_path_as_option_argument(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.run({"/MX", "C:\\", "C:\\CDRIVE.MST"}).status, 3);
    ASSERT_EQ(s.create().status, 3);
    s.c.write("T/NEW.TXT", "new");
    s.c.write("SENTINEL/NEW.TXT", "new beside");
    Drives before = snap_drives(s);
    struct Case {
        std::string option;
        const char* dos_path;
    } cases[] = {
        {"/proc/self/cwd/T/SUB", "C:\\T\\SUB"},
        {"/proc/self/cwd/T/SUB/", "C:\\T\\SUB"},
        {"/proc/self/cwd/T/KEEP.TXT", "C:\\T\\KEEP.TXT"},
        {s.c / "T", "C:\\T"},
        {"/proc", nullptr},  // one slash, P R O C: a compare with R
        {"/tmp", nullptr},   // T M P: a create over C:\CDRIVE.MST
    };
    for (const Case& c : cases) {
        ExeResult res = s.run({c.option});
        EXPECT_EQ(res.status, 1) << c.option;
        EXPECT_EQ(s.message(res), "ERROR - Option argument is a Linux path.  ") << c.option;
        EXPECT_TRUE(lines_within(res.err)) << res.err;
        const std::string err = unwrapped(res.err);
        EXPECT_NE(err.find(c.option + " is a Linux path, not an option argument: a path is written C:\\..., "),
                  std::string::npos)
            << res.err;
        // The table may break after any of its entries.
        EXPECT_NE(err.find(std::string("drive table (C=") + s.c.path() + ";"), std::string::npos) << res.err;
        EXPECT_NE(err.find("D=" + s.d.path() + ";"), std::string::npos) << res.err;
        if (c.dos_path) {
            EXPECT_NE(err.find(std::string("this one is ") + c.dos_path + "\n"), std::string::npos) << res.err;
        }
        expect_drives_unchanged(s, before, c.option);
    }
    // Option letters between slashes name no host path: still options.
    ExeResult res = s.run({"/S/D/T/A/W/R/B", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2) << s.message(res) << res.err;
    s.expect_only_removed(before.c, {"T/NEW.TXT"});
}

// Started where no drive holds the working directory, a relative or default
// master or output file has no start directory: it would land in the root
// of drive C, the tree's drive, where CHANGES.TXT is the user's own.
void working_directory_on_no_drive(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.c.write("CHANGES.TXT", "the user's own notes");
    s.c.write("T/NEW.TXT", "new");
    s.start = s.scratch.path();
    Drives before = snap_drives(s);
    const std::vector<std::vector<std::string>> refused = {
        {"/SDTAWRB", "C:\\T", "D:\\T.MST", "CHANGES.TXT"},
        {"/SDTAWRB", "C:\\T", "D:\\T.MST"},
        {"/SDTAWRB", "C:\\T", "T.MST", "D:\\OUT.TXT"},
        {"/SDTAWRB"},
        {"/MX", "C:\\T", "T.MST"},
        {"/MX"},
    };
    for (const auto& args : refused) {
        std::string what = args.size() > 3 ? args[3] : args.size() > 2 ? args[2] : args[0];
        ExeResult res = s.run(args);
        EXPECT_EQ(res.status, 1) << what;
        EXPECT_EQ(s.message(res), "ERROR - Invalid start directory.          ") << what;
        EXPECT_TRUE(lines_within(res.err)) << res.err;
        const std::string err = unwrapped(res.err);
        EXPECT_NE(err.find("the working directory " + s.scratch.path() +
                           " is on no drive of the drive table (C=" + s.c.path() + ";"),
                  std::string::npos)
            << what << "\n"
            << res.err;
        EXPECT_NE(err.find("D=" + s.d.path() + ";"), std::string::npos) << res.err;
        EXPECT_NE(err.find("R=" + s.r.path() + "): name the master"), std::string::npos) << res.err;
        expect_drives_unchanged(s, before, what);
    }
    // Every name with its drive: the run needs no start directory.
    ExeResult res = s.run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2) << s.message(res) << res.err;
    EXPECT_EQ(res.err.find("on no drive"), std::string::npos) << res.err;
    s.expect_only_removed(before.c, {"T/NEW.TXT"});
    EXPECT_EQ(s.c.read("CHANGES.TXT"), "the user's own notes");
}

// The output file named as the master file, by any spelling or a hard link
// (or, on the fast drive, as the copy being read): opening it would empty
// the master file, and R would go on.
void output_file_is_the_master_file(Scene& s) {
    s.standard_tree();
    ASSERT_EQ(s.create().status, 3);
    s.d.mkdir("SUB");
    ASSERT_EQ(link((s.d / "T.MST").c_str(), (s.d / "LINK.MST").c_str()), 0);
    s.r.write("FAST.MST", s.d.read("T.MST"));
    s.c.write("T/NEW.TXT", "new");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"D:\\T.MST", "D:\\T.MST"},    {"D:\\T.MST", "D:\\t.mst"},    {"D:\\T.MST", "D:\\SUB\\..\\T.MST"},
        {"D:\\T.MST", "D:\\LINK.MST"}, {"D:\\LINK.MST", "D:\\T.MST"}, {"R:\\FAST.MST", "R:\\FAST.MST"},
    };
    // The DOS build's working copy takes the first free name on the fast drive.
    if (s.exe.dos) cases.push_back({"D:\\T.MST", "R:\\AA.AAA"});
    const std::string master = s.d.read("T.MST");
    for (const auto& [master_arg, output] : cases) {
        Drives before = snap_drives(s);
        ExeResult res = s.run({"/SDTAWRB", "C:\\T", master_arg, output});
        EXPECT_EQ(res.status, 1) << output;
        EXPECT_EQ(s.message(res), "ERROR - Output file is the master file.   ") << output;
        expect_drives_unchanged(s, before, output);
        EXPECT_EQ(s.d.read("T.MST"), master) << output;
    }
    // "/N" reports to a file of its own.
    Drives before = snap_drives(s);
    ExeResult res = s.run({"/SDTAWRB", "C:\\T", "D:\\T.MST", "/N"});
    EXPECT_EQ(res.status, 2) << s.message(res);
    s.expect_only_removed(before.c, {"T/NEW.TXT"});
    EXPECT_EQ(s.d.read("T.MST"), master);
}

// The master file's directory reached through a link to a directory: the
// create writes it there, twice, and leaves nothing beside it.
void master_through_a_linked_directory(Scene& s) {
    s.standard_tree();
    s.d.mkdir("REAL");
    ASSERT_EQ(symlink((s.d / "REAL").c_str(), (s.d / "LT").c_str()), 0);
    for (int round = 0; round < 2; ++round) {
        ExeResult res = s.run({"/MX", "C:\\T", "D:\\LT\\T.MST"});
        EXPECT_EQ(res.status, 3) << s.message(res) << res.err;
        EXPECT_EQ(res.err, "");
    }
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(s.d / "REAL")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"T.MST"});
    Inventory before = s.snap();
    ExeResult res = s.compare_r("T", "LT\\T.MST");
    s.expect_only_removed(before);
    EXPECT_EQ(res.status, 0) << s.report;
}

// Recorded as Pod, spelt pod since: the entry pairs by case, and what lies
// in it is listed, reported and removed by the tree's spelling.
void directory_spelt_otherwise_since(Scene& s) {
    s.standard_tree();
    s.c.write("T/Pod/Simple.pm", "simple");
    ASSERT_EQ(s.create().status, 3);
    std::filesystem::rename(s.c / "T/Pod", s.c / "T/pod");
    s.c.write("T/pod/new.pm", "new");
    Inventory before = s.snap();
    ExeResult res = s.compare_r();
    s.expect_only_removed(before, {"T/pod/new.pm"});
    EXPECT_EQ(res.status, 2) << s.report;
    EXPECT_NE(s.report.find("Extra File :           C:\\T\\pod\\new.pm\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Removed file C:\\T\\pod\\new.pm\r\n"), std::string::npos) << s.report;
    EXPECT_NE(s.report.find("Checking C:\\T\\Pod\\\r\n"), std::string::npos) << s.report;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"BackslashNameClimbingToASibling", false, true, backslash_climbs_to_sibling},
        {"BackslashNameBesideARecordedPath", false, true, backslash_name_beside_recorded_path},
        {"DirectoryNamedBackslash", false, true, directory_named_backslash},
        {"NameClimbingOutOfTheDrive", false, true, name_climbing_out_of_the_drive},
        {"ColonNameReadAsADrive", true, true, colon_name_read_as_drive},
        {"NamesTheBuildCannotHoldAreNeverRemoved", true, true, names_the_build_cannot_hold_are_never_removed},
        {"CaseTwinsCompareUnchanged", false, true, case_twins_compare_unchanged},
        {"DirectorySpeltOtherwiseSince", false, true, directory_spelt_otherwise_since},
        {"NewSpellingListedBeforeTheRecordedOne", true, true, new_spelling_listed_before_recorded},
        {"RealSystemTreeComparesUnchanged", true, true, real_system_tree_compares_unchanged},
        {"ReadOnlyFilesAreKept", true, true, read_only_files_are_kept},
        {"ReadOnlyDirectoriesAreKept", true, true, read_only_directories_are_kept},
        {"EmptyListItem", true, true, [](Scene& s) { list_item_refused(s, ""); }},
        {"ListItemHoldingABlank", true, true, [](Scene& s) { list_item_refused(s, "*.C X"); }},
        {"ListItemThatIsAListToken", true, true, [](Scene& s) { list_item_refused(s, "<=="); }},
        {"EarlyRootEndMarker", true, true, early_root_end_marker},
        {"EarlyRootEndMarkerByHand", true, true, early_root_end_marker_by_hand},
        {"EntryAfterTheRootEndMarker", true, true, entry_after_root_end_marker},
        {"BlankLinesAndCtrlZAfterTheRootEndMarker", true, true, blank_lines_and_ctrl_z_after_root_end_marker},
        {"ConcurrentComparesOnOneFastDrive", true, true, concurrent_compares_on_one_fast_drive},
        {"UnreadableDirectoryAtCreate", true, true, unreadable_directory_at_create},
        {"UnreadableDirectoryAtCompare", true, true, unreadable_directory_at_compare},
        {"PseudoFileSystemsListEmpty", true, true, pseudo_file_systems_list_empty},
        {"LinksOutOfTheTreeAreNeverFollowed", true, true, links_out_of_the_tree_are_never_followed},
        {"MasterInTheTreeThroughALink", true, true, master_in_tree_through_a_link},
        {"HiddenAtCreateThenSeen", true, true, hidden_at_create_then_seen},
        {"HardLinkToTheOldMasterInTheTree", true, true, hard_link_to_the_old_master_in_the_tree},
        {"FastDriveInsideTheTree", true, true, fast_drive_inside_the_tree},
        {"MasterThroughALinkedDirectory", true, true, master_through_a_linked_directory},
        {"TwinComingSinceIsTold", true, true, twin_coming_since},
        {"ReportFillsDuringRemoval", true, true, report_fills_during_removal},
        {"AnotherRunsReportInTheTree", true, true, another_runs_report_in_the_tree},
        {"MaxRemoveBelowTheExtras", true, true,
         [](Scene& s) { removal_limit(s, "3", false, "\r\nExtras not removed: more than 3 extras.\r\n"); }},
        {"MaxRemoveAboveTheExtras", true, true,
         [](Scene& s) { removal_limit(s, "4", true, "Removed directory C:\\T\\NEWDIR\r\n"); }},
        {"MaxRemoveZeroIsADryRun", true, true,
         [](Scene& s) { removal_limit(s, "0", false, "Would remove file C:\\T\\NEWDIR\\NEW3.TXT\r\n"); }},
        {"MaxRemoveNotACount", true, true,
         [](Scene& s) { removal_limit(s, "many", false, "Would remove file C:\\T\\NEW1.TXT\r\n"); }},
        {"MaxRemoveSetButEmpty", true, true,
         [](Scene& s) { removal_limit(s, "", false, "Would remove file C:\\T\\NEW1.TXT\r\n"); }},
        {"MaxRemoveCountsOnlyWhatWouldGo", true, true, removal_limit_counts_what_would_go},
        {"DeepExtrasAmongRecordedDirectories", true, true, deep_extras_among_recorded_directories},
        {"LinuxPathAsOptionArgument", true, true, linux_path_as_option_argument},
        {"WorkingDirectoryOnNoDrive", true, true, working_directory_on_no_drive},
        {"OutputFileIsTheMasterFile", true, true, output_file_is_the_master_file},
    };
    return r;
}

struct Case {
    Exe exe;
    const Row* row;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.row->name << (c.exe.dos ? " DOS" : " OS/2"); }

std::vector<Case> cases() {
    std::vector<Case> v;
    for (const Row& row : rows()) {
        if (row.dos) v.push_back({Exe{TRAVO_DOS_EXE, true}, &row});
        if (row.os2) v.push_back({Exe{TRAVO_OS2_EXE, false}, &row});
    }
    return v;
}

class RemovalFaults : public testing::TestWithParam<Case> {};

TEST_P(RemovalFaults, OnlyTheIntendedEntriesChange) {
    Scene s(GetParam().exe);
    GetParam().row->body(s);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemovalFaults, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.row->name) + (info.param.exe.dos ? "_Dos" : "_Os2");
});

}  // namespace
}  // namespace travo::test
