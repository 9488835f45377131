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

#include "e2e/executables.h"
#include "support/run_as.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

const char* const kStructureError = "ERROR - Master file structure error.      ";
const char* const kInvalidListItem = "ERROR - Invalid list item.                ";
const char* const kUnreadableDir = "ERROR - Unable to read directory.         ";
const char* const kNotChecked = " not checked: this build cannot hold";

std::string listing_order(const std::string& dir) {
    std::string order;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) order += std::string(e->d_name) + '\n';
        closedir(d);
    }
    return order;
}

// The drive: C holds the tree T and the sentinels beside it, D the master
// file and the report, R is the fast drive (by its label).
class Scene {
public:
    explicit Scene(const Exe& exe) : exe(exe), path(exe.path) {
        drives = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
    }
    Exe exe;
    std::string path;  // the executable run: a copy where a user dropped to can run it
    TempDir c, d, r, scratch;
    std::string drives;
    RunLimits limits;
    std::string report;

    ExeResult run(const std::vector<std::string>& args) {
        return run_exe_limited(path, args, {{"TRAVO_DRIVES", drives}}, c.path(), scratch.path(), limits);
    }
    // T/KEEP.TXT, T/SUB/A.TXT, T/SUB/B.TXT; SENTINEL/ beside the tree.
    void standard_tree() {
        c.write("T/KEEP.TXT", "keep");
        c.write("T/SUB/A.TXT", "a");
        c.write("T/SUB/B.TXT", "bb");
        c.write("SENTINEL/FILE.TXT", "precious");
        c.write("SENTINEL/INNER/DEEP.TXT", "deep");
    }
    ExeResult create(const std::string& tree = "T", const std::string& master = "T.MST") {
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
        EXPECT_TRUE(diff.added.empty() && diff.changed.empty() && unexpected.empty())
            << "removed, not meant to be:\n" << unexpected << why;
        EXPECT_TRUE(kept.empty()) << "kept, meant to be removed:\n" << kept << why;
    }
};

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
    std::set<std::string> hostile = {"x*y", "q?", "\"", "<a>", "|", "\x01" "ctl", "del\x7f", "\xb0" "lone",
                                     "DIRECTORYEND", "directoryend"};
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
    std::string order = listing_order(s.c / "T");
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
                results[k] = run_exe_limited(s.path, {"/SDTAWRB", "C:\\" + tree, "D:\\" + tree + ".MST", "D:\\" + outs[k]},
                                             {{"TRAVO_DRIVES", s.drives}}, s.c.path(), scratch[k]->path());
            });
        }
        for (auto& t : runs) t.join();
        s.expect_only_removed(before, {"T1/" + extra, "T2/" + extra});
        for (int k = 0; k < 2 * pairs; ++k) {
            EXPECT_TRUE(results[k].status == 0 || results[k].status == 2)
                << "round " << round << " run " << k << " status " << results[k].status << ": "
                << s.message(results[k]) << "\n" << results[k].err;
            std::string report = s.d.read(outs[k]);
            const char* other = k % 2 ? "C:\\T1\\" : "C:\\T2\\";
            EXPECT_EQ(report.find(other), std::string::npos) << "round " << round << " run " << k << "\n" << report;
            EXPECT_NE(report.find("Missing :   0  Miscompares :   0"), std::string::npos)
                << "round " << round << " run " << k << "\n" << report;
        }
        EXPECT_TRUE(s.ram_disk_empty()) << listing_order(s.r.path());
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
    chmod((s.c / "T/LOCKED").c_str(), 0);
    if (geteuid() != 0 && access((s.c / "T/LOCKED").c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads every directory";
    ExeResult res = s.create();
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(s.message(res), kUnreadableDir);
    std::string master = s.d.read("T.MST");
    const std::string root_end = "// End of C:\\T\\ Marker\r\n";
    EXPECT_FALSE(master.size() >= root_end.size() && master.substr(master.size() - root_end.size()) == root_end)
        << master;
    // A user who can read it compares: the content is not extra.
    chmod((s.c / "T/LOCKED").c_str(), 0755);
    s.c.write("T/NEW.TXT", "new");
    if (s.limits.user) chown_tree(s.c.path(), *s.limits.user);
    Inventory before = s.snap();
    s.compare_r();
    s.expect_only_removed(before);
    EXPECT_NE(s.report.find("Extras not removed: master file ended prematurely."), std::string::npos) << s.report;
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

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"BackslashNameClimbingToASibling", false, true, backslash_climbs_to_sibling},
        {"BackslashNameBesideARecordedPath", false, true, backslash_name_beside_recorded_path},
        {"DirectoryNamedBackslash", false, true, directory_named_backslash},
        {"NameClimbingOutOfTheDrive", false, true, name_climbing_out_of_the_drive},
        {"ColonNameReadAsADrive", true, true, colon_name_read_as_drive},
        {"NamesTheBuildCannotHoldAreNeverRemoved", true, true, names_the_build_cannot_hold_are_never_removed},
        {"CaseTwinsCompareUnchanged", false, true, case_twins_compare_unchanged},
        {"NewSpellingListedBeforeTheRecordedOne", true, true, new_spelling_listed_before_recorded},
        {"RealSystemTreeComparesUnchanged", true, true, real_system_tree_compares_unchanged},
        {"ReadOnlyFilesAreKept", true, true, read_only_files_are_kept},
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

INSTANTIATE_TEST_SUITE_P(Rows, RemovalFaults, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.row->name) + (info.param.exe.dos ? "_Dos" : "_Os2");
                         });

}  // namespace
}  // namespace travo::test
