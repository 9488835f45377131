// travo, the Linux command line, end to end on temporary trees: travo-os2's
// master files read as travo-os2 reads them and travo's refused by it, the
// command line's defaults, statuses and errors, removal that keeps to its
// extras, JSON Lines read back by Python, and the time-zone hint.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "e2e/executables.h"
#include "support/host_files.h"
#include "support/json_records.h"
#include "support/run_as.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

namespace fs = std::filesystem;

// The report without its first line, the only one that holds the time.
std::string without_timestamp(const std::string& report) {
    // "a\nb\n" gives "b\n". A text with no line end has nothing after its first line and gives an
    // empty string.
    size_t eol = report.find('\n');
    return eol == std::string::npos ? std::string() : report.substr(eol + 1);
}

// A work place: the tree T, a sentinel S beside it, and the places for
// master files and reports; every run is checked against them.
class Travo : public testing::Test {
protected:
    Travo() {
        w.mkdir("T");
        w.write("S/keep.txt", "sentinel\n");
        w.mkdir("m");
        w.mkdir("o");
    }
    std::string T() const { return w / "T"; }
    // An empty cwd means the work place, so relative arguments such as "T" or "m/T.mst" resolve
    // there. The runner gets scratch, a directory apart from w, so what it may put there stays out
    // of the inventories taken of w.
    ExeResult travo(const std::vector<std::string>& args, const std::string& cwd = "",
                    const std::map<std::string, std::string>& env = {}) {
        return run_exe(TRAVO_LINUX_EXE, args, env, cwd.empty() ? w.path() : cwd, scratch.path());
    }
    ExeResult os2(const std::vector<std::string>& args, const std::string& drives,
                  const std::map<std::string, std::string>& extra = {}) {
        // TRAVO_DRIVES is set after the copy, so it wins over an entry of that name in extra. The
        // run starts in the tree itself, not in the work place as travo does by default.
        std::map<std::string, std::string> env = extra;
        env["TRAVO_DRIVES"] = drives;
        return run_exe(TRAVO_OS2_EXE, args, env, T(), scratch.path());
    }
    // The drive table that travo makes of its command line, for travo-os2.
    std::string drives_for(const std::string& master_dir, const std::string& report_dir) const {
        return "C=" + T() + ";M=" + master_dir + ";O=" + report_dir + ";R=" + (w / "r") + "|RAMKO";
    }
    TempDir w, scratch;
};

// ---- The same master files and reports as travo-os2 ----------------------

// A tree from a seed: names with blanks, UTF-8, dots, one the OS/2 build
// cannot hold, sizes and times at random.
void random_tree(const std::string& root, unsigned seed) {
    std::mt19937 rng(seed);
    const char* names[] = {"a.txt",
                           "Read Me",
                           "caf\xc3\xa9.c",
                           "\xe6\x97\xa5\xe6\x9c\xac",
                           ".hidden",
                           "x.y.z",
                           "A-rather-long-name-of-a-file.text",
                           "bad:name",
                           "sub",
                           "lib",
                           "B",
                           "notes 2026.txt"};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(names)) - 1), size(0, 3000),
        when(0, 400000000), depth(0, 2);
    std::function<void(const std::string&, int)> fill = [&](const std::string& dir, int level) {
        fs::create_directories(dir);
        int n = 2 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
            std::string name = std::string(names[pick(rng)]) + (rng() % 3 ? "" : std::to_string(i));
            std::string path = dir + "/" + name;
            if (fs::exists(path)) continue;
            if (level < 2 && depth(rng) == 0) {
                fill(path, level + 1);
            } else {
                std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(size(rng)), 'x');
                if (rng() % 5 == 0) chmod(path.c_str(), 0444);
            }
            set_time(path, 315532800 + when(rng));
        }
        set_time(dir, 315532800 + when(rng));
    };
    fill(root, 0);
}

// Some of a tree's files changed, removed and added, at random.
void change_tree(const std::string& root, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<fs::path> files;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(e.path());
    for (const fs::path& f : files) {
        switch (rng() % 6) {
        case 0: fs::remove(f); break;
        case 1:
            chmod(f.c_str(), 0644);
            std::ofstream(f, std::ios::app) << "more";
            break;
        case 2: set_time(f.string(), 315532800 + static_cast<std::time_t>(rng() % 400000000)); break;
        case 3: std::ofstream(f.string() + ".new") << "new"; break;
        default: break;
        }
    }
    fs::create_directories(root + "/added dir/deeper");
    std::ofstream(root + "/added dir/deeper/f") << "f";
}

class TravoAndOs2 : public Travo, public testing::WithParamInterface<unsigned> {};

// travo reads a master file of travo-os2 as travo-os2 does: the same
// classic report byte for byte, and one line on standard error that says so. travo-os2
// refuses travo's own, which spells names as it does not.
TEST_P(TravoAndOs2, ReadEachOthersMasterFilesOnlyUnderTheirOwnRules) {
    const unsigned seed = GetParam();
    if (seed == 0)
        fs::copy(std::string(TRAVO_SOURCE_DIR) + "/sample/tree", T(), fs::copy_options::recursive);
    else
        random_tree(T(), seed);
    w.mkdir("m2");
    w.mkdir("o2");
    w.mkdir("r");
    std::vector<std::string> lists;
    if (seed % 2 == 0) lists = {"-x", "TMP", "-e", "*.tmp"};
    if (seed == 3) lists = {"-i", "*.c", "-i", "*.TXT", "-x", "lib"};
    std::vector<std::string> create = {"create", T(), "-o", w / "m/T.mst"};
    create.insert(create.end(), lists.begin(), lists.end());
    ExeResult a = travo(create);
    ASSERT_EQ(a.status, 0) << a.err;
    std::vector<std::string> os2_create = {"/MX", "C:\\", "M:\\T.mst"};
    for (size_t i = 0; i < lists.size(); i += 2)
        os2_create.insert(os2_create.end(), {lists[i] == "-x" ? "/X" : lists[i] == "-e" ? "/E" : "/I", lists[i + 1]});
    ExeResult b = os2(os2_create, drives_for(w / "m2", w / "o2"));
    ASSERT_EQ(b.status, 3) << b.err;
    // travo's: the header, its form line, the lists as typed, the origin line.
    const std::string m = w.read("m/T.mst");
    ASSERT_EQ(m.substr(m.find('\n') + 1, 20), "//travo-form linux\r\n");
    size_t lists_end = m.find('\n', m.find('\n') + 1) + 1;
    while (m.compare(lists_end + 1, 3, "==>") == 0) lists_end = m.find('\n', lists_end) + 1;
    EXPECT_EQ(m.compare(lists_end, 15, "//travo-origin "), 0) << m;
    if (seed % 2 == 0) {
        EXPECT_NE(m.find("E==> *.tmp <==\r\n"), std::string::npos) << m;
    }

    change_tree(T(), seed + 100);
    const Inventory before = take_inventory(w.path());
    // Refused, with option R, and nothing removed.
    ExeResult refused = os2({"/SDTAWBR", "C:\\", "M:\\T.mst", "O:\\refused.txt", "R"}, drives_for(w / "m", w / "o2"));
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("Master file of another build."), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("written by travo's linux form"), std::string::npos) << refused.err;
    Inventory after = take_inventory(w.path());
    after.erase("o2/refused.txt");
    EXPECT_TRUE(diff_inventories(before, after).empty()) << diff_inventories(before, after).text();

    a = travo({"compare", T(), "-m", w / "m2/T.mst", "-r", w / "o/report.txt", "--format", "classic"});
    b = os2({"/SDTAWB", "C:\\", "M:\\T.mst", "O:\\report.txt", "R"}, drives_for(w / "m2", w / "o2"));
    EXPECT_EQ(a.status, b.status) << a.err << b.err;
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(without_timestamp(w.read("o/report.txt")), without_timestamp(w.read("o2/report.txt")));
    const std::string said =
        "travo: master file '" + (w / "m2/T.mst") +
        "' has no form line: read as travo-os2 reads it (OS/2 names, DOS wildcards, case ignored)\n";
    EXPECT_EQ(a.err.substr(0, said.size()), said) << a.err;
    EXPECT_EQ(a.err.find(said, 1), std::string::npos) << a.err;
}

INSTANTIATE_TEST_SUITE_P(SampleAndRandomTrees, TravoAndOs2, testing::Values(0u, 1u, 2u, 3u, 4u, 5u));

// ---- Defaults, paths, statuses ---------------------------------------------

TEST_F(Travo, DefaultsToTheWorkingDirectoryAndNamesTheMasterFileAfterIt) {
    w.write("T/a.txt", "a\n");
    ExeResult r = travo({"create"}, T());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The master file in the tree is the run's own file: never recorded.
    ASSERT_TRUE(w.exists("T/T.mst"));
    EXPECT_EQ(w.read("T/T.mst").find("T.mst"), std::string::npos);
    r = travo({"compare"}, T());
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("\nsummary items=1 matches=1 "), std::string::npos) << r.out;
    // From above, DIR names it: the same master file found again.
    r = travo({"compare", "T", "-m", "T/T.mst"});
    EXPECT_EQ(r.status, 0) << r.err;
}

struct PathCase {
    const char* name;
    const char* dir;     // as typed, relative to the work place
    const char* master;  // nullptr: the default
    const char* made;    // where the master file is then
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class TravoPaths : public Travo, public testing::WithParamInterface<PathCase> {};

TEST_P(TravoPaths, RelativeAndAbsolutePathsWithBlanksAndUtf8) {
    const PathCase& p = GetParam();
    w.write("my tree/caf\xc3\xa9 \xe6\x97\xa5/f.txt", "f\n");
    auto abs = [&](std::string s) { return s.rfind("ABS/", 0) == 0 ? w / s.substr(4) : s; };
    std::vector<std::string> create = {"create", abs(p.dir)};
    std::vector<std::string> compare = {"compare", abs(p.dir)};
    if (p.master) {
        create.insert(create.end(), {"-o", abs(p.master)});
        compare.insert(compare.end(), {"-m", abs(p.master)});
    }
    ExeResult r = travo(create);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(w.exists(p.made)) << p.made;
    r = travo(compare);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    w.write("my tree/caf\xc3\xa9 \xe6\x97\xa5/g.txt", "g\n");
    r = travo(compare);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.out.find("\nextra file size=2 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 'caf\xc3\xa9 \xe6\x97\xa5/g.txt'\n"), std::string::npos) << r.out;
}

// The default name comes from the directory meant, not from the text typed: "my tree/" and "my
// tree/café 日/.." both give "my tree.mst". It lands in the work place, where the run starts, and
// not inside the tree.
INSTANTIATE_TEST_SUITE_P(
    Paths, TravoPaths,
    testing::Values(PathCase{"relative_default", "my tree", nullptr, "my tree.mst"},
                    PathCase{"trailing_slash", "my tree/", nullptr, "my tree.mst"},
                    PathCase{"absolute_default", "ABS/my tree", nullptr, "my tree.mst"},
                    PathCase{"relative_master", "my tree", "m/\xc3\xa9t\xc3\xa9 1.mst", "m/\xc3\xa9t\xc3\xa9 1.mst"},
                    PathCase{"absolute_master", "ABS/my tree", "ABS/m/x.mst", "m/x.mst"},
                    PathCase{"dot_dot", "my tree/caf\xc3\xa9 \xe6\x97\xa5/..", nullptr, "my tree.mst"},
                    PathCase{"master_inside", "my tree", "my tree/in.mst", "my tree/in.mst"}),
    [](const testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

// The refusal has a status of its own, 4, and leaves the old content intact. The second create
// shows that --keep does not hinder a name that is still free.
TEST_F(Travo, KeepRefusesAnExistingMasterFileWithStatusFour) {
    w.write("T/a.txt", "a\n");
    w.write("m/T.mst", "precious\n");
    ExeResult r = travo({"create", "T", "-o", "m/T.mst", "--keep"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("--keep"), std::string::npos) << r.err;
    EXPECT_EQ(w.read("m/T.mst"), "precious\n");
    r = travo({"create", "T", "-o", "m/new.mst", "--keep"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// ---- Options -----------------------------------------------------------------

TEST_F(Travo, OptionsReachTheMasterFileAndTheReport) {
    w.write("T/a.c", "a\n");
    w.write("T/b.tmp", "b\n");
    w.write("T/sub/c.c", "c\n");
    w.write("T/skip/d.c", "d\n");
    ASSERT_EQ(travo({"create", "T", "-o", "m/top.mst", "--top-only"}).status, 0);
    EXPECT_EQ(w.read("m/top.mst").substr(0, 9), "!NOTREE!\r");
    ASSERT_EQ(travo({"create", "T", "-o", "m/l.mst", "--include", "*.c", "-e", "*.tmp", "--exclude-dir=skip"}).status,
              0);
    const std::string l = w.read("m/l.mst");
    EXPECT_EQ(l.find("b.tmp"), std::string::npos);
    EXPECT_EQ(l.find("d.c"), std::string::npos);
    EXPECT_NE(l.find("c.c"), std::string::npos);

    ASSERT_EQ(travo({"create", "T", "-o", "m/all.mst"}).status, 0);
    set_time(w / "T/a.c", 400000000);
    // Only the size is compared: the new time is no change.
    ExeResult r = travo({"compare", "T", "-m", "m/all.mst", "--check=size"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n# check size\n"), std::string::npos) << r.out;
    r = travo(
        {"compare", "T", "-m", "m/all.mst", "--check", "time,date", "--dots", "--no-dir-dates", "--threads", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\n# check time --no-dir-dates --dots\n"), std::string::npos) << r.out;
    // -q: nothing on standard output; the status tells. -r: the report in a file.
    r = travo({"compare", "-q", "T", "-m", "m/all.mst"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    r = travo({
        "compare",
        "T",
        "-m",
        "m/all.mst",
        "--report",
        "o/r.txt",
        "--",
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(w.read("o/r.txt").find("\nmismatched file time="), std::string::npos) << w.read("o/r.txt");
    // No terminal: neither --progress nor --screen writes to one.
    r = travo({"compare", "T", "-m", "m/all.mst", "-r", "o/r2.txt", "--progress", "--screen"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// ---- Usage errors and bad input: status 1, one line, nothing written -------

struct BadCase {
    // One command line that must be refused. Where usage is false the error must be exactly one
    // line; where it is true the usage text follows, so lines are not counted.
    const char* name;
    std::vector<std::string> args;
    const char* says;  // in the line on standard error
    bool usage;        // shows the usage line
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class TravoRefuses : public Travo, public testing::WithParamInterface<BadCase> {};

TEST_P(TravoRefuses, WithOneClearLineAndStatusOneAndNothingWritten) {
    w.write("T/a.txt", "a\n");
    w.write("m/T.mst", "!SUBTREE!\r\n//travo-form linux\r\n");
    w.write("file", "x");
    // Links planted where a report or JSON file is asked for: outside the
    // tree, and to a recorded file of it by a hard link, a symbolic link
    // and a link to the tree itself; a hard link of the master file.
    symlink((w / "S/keep.txt").c_str(), (w / "o/link").c_str());
    link((w / "T/a.txt").c_str(), (w / "o/hard").c_str());
    symlink((w / "T/a.txt").c_str(), (w / "o/to_a").c_str());
    symlink(T().c_str(), (w / "o/tree").c_str());
    link((w / "m/T.mst").c_str(), (w / "o/master").c_str());
    const Inventory before = take_inventory(w.path());
    ExeResult r = travo(GetParam().args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("travo: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage: travo create") != std::string::npos, GetParam().usage) << r.err;
    if (!GetParam().usage) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
    EXPECT_TRUE(d.empty()) << d.text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TravoRefuses,
    testing::Values(
        BadCase{"no_subcommand", {}, "no subcommand", true},
        BadCase{"unknown_subcommand", {"snapshot"}, "unknown subcommand 'snapshot'", true},
        BadCase{"option_first", {"-q", "create"}, "before the subcommand", true},
        BadCase{"unknown_option", {"create", "--json", "x"}, "create has no option --json", true},
        BadCase{"missing_argument", {"compare", "T", "-m"}, "needs an argument", true},
        BadCase{"two_dirs", {"create", "T", "m"}, "one directory at most", true},
        BadCase{"bad_check", {"compare", "T", "--check=size,colour"}, "--check", true},
        BadCase{"dry_run_alone", {"compare", "T", "--dry-run"}, "--dry-run needs --remove-extras", true},
        BadCase{"bad_count", {"compare", "T", "--remove-extras", "--max-remove", "-1"}, "--max-remove takes", true},
        BadCase{"bad_threads", {"create", "T", "--threads", "many"}, "--threads", true},
        BadCase{"master_dash", {"create", "T", "-o", "-"}, "'-' is not allowed", true},
        BadCase{"both_stdout", {"compare", "T", "-r", "-", "--json", "-"}, "both go to standard output", true},
        BadCase{"pattern_slash", {"create", "T", "-x", "a/b"}, "pattern 'a/b'", true},
        BadCase{"pattern_lone_backslash", {"create", "T", "-e", "a\\"}, "pattern 'a\\' cannot be used: it ends", true},
        BadCase{"pattern_control_byte", {"create", "T", "-e", "a/\n"}, "pattern $'a/\\n'", true},
        BadCase{"dir_missing", {"create", "nowhere"}, "directory 'nowhere': No such file", false},
        BadCase{"dir_is_file", {"compare", "file"}, "'file' is not a directory", false},
        BadCase{"master_missing", {"compare", "T", "-m", "m/none.mst"}, "master file 'm/none.mst'", false},
        BadCase{"master_is_dir", {"compare", "T", "-m", "m"}, "is a directory", false},
        BadCase{"master_dir_missing", {"create", "T", "-o", "no/x.mst"}, "directory 'no' does not exist", false},
        BadCase{"master_not_a_master", {"compare", "T", "-m", "file"}, "is not a master file", false},
        BadCase{"format_unknown",
                {"compare", "T", "-m", "m/T.mst", "--format", "json"},
                "--format takes text or classic, not 'json'",
                true},
        BadCase{
            "format_at_create", {"create", "T", "-o", "m/T.mst", "--format", "text"}, "has no option --format", true},
        BadCase{"report_dir_missing", {"compare", "T", "-m", "m/T.mst", "-r", "no/r"}, "report 'no/r'", false},
        BadCase{"report_is_master", {"compare", "T", "-m", "m/T.mst", "-r", "m/T.mst"}, "is the master file", false},
        BadCase{"json_in_tree", {"compare", "T", "-m", "m/T.mst", "--json", "T/j"}, "inside the directory", false},
        BadCase{"json_is_master", {"compare", "T", "-m", "m/T.mst", "--json", "m/T.mst"}, "is the master file", false},
        BadCase{"json_is_the_master_by_another_name",
                {"compare", "T", "-m", "m/T.mst", "--json", "o/master"},
                "--json file 'o/master' is the master file",
                false},
        BadCase{"report_is_link",
                {"compare", "T", "-m", "m/T.mst", "-r", "o/link"},
                "report 'o/link' cannot be written: it is a symbolic link",
                false},
        BadCase{"json_is_link",
                {"compare", "T", "-m", "m/T.mst", "--json", "o/link"},
                "--json file 'o/link' cannot be written: it is a symbolic link",
                false},
        BadCase{"root_has_no_name", {"create", "/"}, "give it with -o MASTER", false},
        BadCase{"master_over_a_file_of_the_tree",
                {"create", "T", "-o", "T/a.txt"},
                "master file 'T/a.txt' is not a master file: --force writes over it",
                false},
        BadCase{"master_over_a_file_of_the_user", {"create", "T", "-o", "file"}, "'file' is not a master file", false},
        BadCase{
            "master_over_a_hard_link_into_the_tree", {"create", "T", "-o", "o/hard"}, "is not a master file", false},
        BadCase{"report_is_a_file_of_the_tree",
                {"compare", "T", "-m", "m/T.mst", "-r", "T/a.txt"},
                "report 'T/a.txt' is a file of 'T' and not a report: name another file",
                false},
        BadCase{"report_in_the_tree_by_another_spelling",
                {"compare", "T", "-m", "m/T.mst", "-r", "o/tree/a.txt"},
                "is a file of 'T' and not a report",
                false},
        BadCase{"report_is_a_hard_link_into_the_tree",
                {"compare", "T", "-m", "m/T.mst", "-r", "o/hard"},
                "report 'o/hard' has other names (hard links), which may be files of 'T'",
                false},
        BadCase{"report_links_into_the_tree",
                {"compare", "T", "-m", "m/T.mst", "-r", "o/to_a"},
                "report 'o/to_a' cannot be written: it is a symbolic link",
                false},
        BadCase{"json_is_a_hard_link_into_the_tree",
                {"compare", "T", "-m", "m/T.mst", "--json", "o/hard"},
                "--json file 'o/hard' has other names (hard links)",
                false},
        BadCase{"json_links_into_the_tree",
                {"compare", "T", "-m", "m/T.mst", "--json", "o/to_a"},
                "--json file 'o/to_a' cannot be written: it is a symbolic link",
                false},
        BadCase{"json_in_the_tree_by_another_spelling",
                {"compare", "T", "-m", "m/T.mst", "--json", "o/tree/j"},
                "inside the directory",
                false}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST_F(Travo, ForceWritesTheMasterFileOverAFileThatIsNotOne) {
    w.write("T/a.txt", "a\n");
    w.write("T/notes.txt", "my notes\n");
    w.write("userfile.txt", "mine\n");
    for (const std::string target : {"userfile.txt", "T/notes.txt"}) {
        SCOPED_TRACE(target);
        ExeResult r = travo({"create", "T", "-o", target, "--force"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(w.read(target).rfind("!SUBTREE!\r\n", 0), 0u) << w.read(target);
        // A master file now: written over again unasked.
        r = travo({"create", "T", "-o", target});
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST_F(Travo, AReportKeptInTheTreeIsWrittenOverByTheNextCompare) {
    w.write("T/a.txt", "a\n");
    ASSERT_EQ(travo({"create", "T", "-o", "m/T.mst"}).status, 0);
    for (int i = 0; i < 2; ++i) {
        // Either layout is a report, written over by the other.
        ExeResult r =
            travo({"compare", "T", "-m", "m/T.mst", "-r", "T/report.txt", "--format", i ? "classic" : "text"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(w.read("T/report.txt").rfind(i ? "TRAVO V" : "# travo report ", 0), 0u);
    }
}

// travo always ends its root listing with an end marker: a master file of
// its own cut short at any line before it (a copy or a disk that filled)
// is damaged, status 1 and nothing removed, never a compare that calls
// everything recorded after the cut extra.
TEST_F(Travo, ItsOwnMasterFileCutShortIsDamagedAtEveryLine) {
    w.write("T/a.txt", "a\n");
    w.write("T/d/b.txt", "b\n");
    w.write("T/d/e/c.txt", "c\n");
    w.write("T/z.txt", "z\n");
    ASSERT_EQ(travo({"create", "T", "-o", "m/T.mst"}).status, 0);
    const std::string good = w.read("m/T.mst");
    ASSERT_EQ(travo({"compare", "T", "-m", "m/T.mst"}).status, 0);
    const Inventory before = take_inventory(w.path());
    int cuts = 0;
    // From the form line on: a header alone is a faithful build's empty master file.
    for (size_t eol = good.find('\n', good.find('\n') + 1); eol + 1 < good.size(); eol = good.find('\n', eol + 1)) {
        w.write("m/cut.mst", good.substr(0, eol + 1));
        ExeResult r = travo({"compare", "T", "-m", "m/cut.mst", "--remove-extras", "--force"});
        EXPECT_EQ(r.status, 1) << "cut after byte " << eol << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("is not a master file, or it is damaged"), std::string::npos) << r.err;
        ++cuts;
    }
    EXPECT_GE(cuts, 10);
    fs::remove(w / "m/cut.mst");
    EXPECT_TRUE(diff_inventories(before, take_inventory(w.path())).empty());
}

TEST_F(Travo, AnUnreadableDirectoryIsAnErrorAndWritesNothing) {
    auto nobody = unprivileged_user(TRAVO_LINUX_EXE);
    ASSERT_TRUE(nobody || geteuid() != 0);
    w.write("T/a.txt", "a\n");
    chmod(w.path().c_str(), 0755);
    chmod(T().c_str(), 0);
    ExeRunner as;
    if (nobody) as.user = std::make_pair(nobody->user.uid, nobody->user.gid);
    chmod((w / "m").c_str(), 0777);
    ExeResult r = run_exe(nobody ? nobody->exe : std::string(TRAVO_LINUX_EXE), {"create", T(), "-o", w / "m/x.mst"}, {},
                          w.path(), scratch.path(), ExeLimits{}, as);
    chmod(T().c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
    EXPECT_FALSE(w.exists("m/x.mst"));
}

TEST_F(Travo, HelpAndVersionOnStandardOutput) {
    // The help for create also names --remove-extras, an option of compare: each of the three
    // forms prints the help for both subcommands. It goes to standard output with status 0, unlike
    // the usage line of a refusal.
    for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"help"}, {"create", "--help"}}) {
        ExeResult r = travo(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: travo create", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--remove-extras"), std::string::npos);
    }
    ExeResult r = travo({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("travo ") + TRAVO_VERSION + "\n");
}

// ---- The text report and JSON as values --------------------------------

// A file's time of any year is travo's own to the nanosecond in the
// report; the JSON's date, which a faithful master file holds, says it lies
// outside, and one of 2090 keeps its century: never a date of the wrong
// century or one clamped to the range's end.
TEST_F(Travo, TimesOutsideWhatAMasterFileHoldsAreSaidSoNeverMisdated) {
    w.write("T/a.txt", "a\n");
    ASSERT_EQ(travo({"create", "T", "-o", "m/T.mst"}).status, 0);
    const struct {
        const char* name;
        std::time_t when;
        const char* text;
        const char* json;
    } cases[] = {
        {"y2090", 3797661600, " time=2090-05-05T10:00:00.000000000Z ", "\"date\":\"2090-05-05T10:00:00\""},
        {"y1970", 2764800, " time=1970-02-02T00:00:00.000000000Z ", "\"date_out_of_range\":\"before 1980\""},
        {"y2200", 7258118400, " time=2200-01-01T00:00:00.000000000Z ", "\"date_out_of_range\":\"after 2107\""},
    };
    for (const auto& c : cases) {
        w.write(std::string("T/") + c.name, "x");
        set_time(w / (std::string("T/") + c.name), c.when);
    }
    ExeResult r = run_exe(TRAVO_LINUX_EXE, {"compare", "T", "-m", "m/T.mst", "-r", "o/r.txt", "--json", "o/j.json"},
                          {{"TZ", "UTC"}}, w.path(), scratch.path());
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string report = w.read("o/r.txt"), json = w.read("o/j.json");
    for (const auto& c : cases) {
        const size_t at = report.find(std::string(" '") + c.name + "'\n");
        ASSERT_NE(at, std::string::npos) << report;
        const size_t start = report.rfind('\n', at);
        EXPECT_NE(report.substr(start, at - start).find(c.text), std::string::npos) << c.name << "\n" << report;
        const size_t record = json.find(std::string("\"path\":\"") + c.name + "\"");
        ASSERT_NE(record, std::string::npos) << json;
        EXPECT_EQ(json.find(c.json, record), json.find("\"date", record)) << c.name << "\n" << json;
    }
    int status = 0;
    EXPECT_EQ(read_json_records(w / "o/j.json", w.path(), scratch.path(), status).size(), 3u);
    EXPECT_EQ(status, 2);
}

// JSON on standard output is the JSON alone: the text report goes there
// only when asked for with -r, and never into the JSON stream.
TEST_F(Travo, StandardOutputHoldsTheJsonOrTheReportNeverBoth) {
    w.write("T/a.txt", "a\n");
    ASSERT_EQ(travo({"create", "T", "-o", "m/T.mst"}).status, 0);
    w.write("T/new.txt", "new\n");
    struct Case {
        std::vector<std::string> args;
        bool json;  // standard output is the JSON, else the text report
    } cases[] = {
        {{"--json", "-"}, true},
        {{"--json", "/dev/stdout"}, true},
        {{"--json", "o/j.json"}, false},
        {{"-r", "-", "--json", "o/j2.json"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"compare", "T", "-m", "m/T.mst"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ExeResult r = travo(args);
        EXPECT_EQ(r.status, 2) << r.err;
        std::istringstream out(r.out);
        size_t lines = 0;
        for (std::string line; std::getline(out, line); ++lines) {
            if (c.json)
                EXPECT_EQ(line.rfind("{\"", 0), 0u) << c.args[1] << ": " << r.out;
            else
                EXPECT_NE(line.rfind("{", 0), 0u) << c.args[1] << ": " << r.out;
        }
        EXPECT_EQ(lines, c.json ? 3u : 8u) << r.out;
        EXPECT_EQ(r.out.find("\nextra file size=4 ") != std::string::npos, !c.json) << r.out;
    }
}

// --format classic is the report travo wrote before its own: CR LF, drive
// paths, the name escape, a Checking line a directory.
TEST_F(Travo, TheClassicFormatIsTheFaithfulReport) {
    w.write("T/a.txt", "a\n");
    ASSERT_EQ(travo({"create", "T", "-o", "m/T.mst"}).status, 0);
    w.write("T/new file.txt", "new\n");
    ExeResult r = travo({"compare", "T", "-m", "m/T.mst", "--format", "classic"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out.rfind("TRAVO V5.20 (OS/2) output file ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::count(r.out.begin(), r.out.end(), '\r'));
    for (const char* line : {"\r\nSearch path : C:\\ \r\n", "\r\nChecking C:\\\r\n",
                             "\r\nExtra File :           C:\\new%20file.txt\r\n", "\r\nTRAVO compare summary :\r\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
}  // namespace travo::test
