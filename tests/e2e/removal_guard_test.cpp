// Option R on the wrong tree: a master file made from another tree (travo
// knows by its origin line) or one of which the tree holds too little (all
// three builds) removes nothing, tells why on standard error and ends with
// status 2 (travo: 4, refused); --force, or TRAVO_FORCE=1 in the faithful builds, goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/note_text.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

namespace fs = std::filesystem;

const char* const kOtherTree = "\nrefused reason=another_tree\n";
const char* const kTooLittle = "\nrefused reason=too_little_of_the_tree\n";
const char* const kClassicTooLittle = "Extras not removed: the tree holds too little of what the master file records.";

// Long ago: no extra predates the master file and is kept for that.
void age(const std::string& path) { EXPECT_TRUE(age_master(path)) << path; }
// Only the file's own time, the origin line left as it stands.
void age_file(const std::string& path) {
    timespec ts[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

size_t lines_of(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// The work place: projA/src recorded, projB/src another tree with nothing
// in common, S a sentinel beside them, rep for the reports.
class Guard : public testing::Test {
protected:
    Guard() {
        w.write("projA/src/main.c", "int main;\n");
        w.write("projA/src/util.c", "util\n");
        w.write("projA/src/lib/deep.c", "deep\n");
        for (const char* f : {"b1.txt", "b2.txt", "docs/b3.txt", "docs/more/b4.txt"})
            w.write(std::string("projB/src/") + f, "projB\n");
        w.write("S/sentinel.txt", "sentinel\n");
        w.mkdir("rep");
    }
    ExeResult travo(const std::vector<std::string>& args) {
        return run_exe(TRAVO_LINUX_EXE, args, {}, w.path(), scratch.path());
    }
    // Everything but the reports.
    Inventory snap() const {
        Inventory i = take_inventory(w.path());
        for (auto it = i.begin(); it != i.end();) it = it->first.rfind("rep", 0) == 0 ? i.erase(it) : std::next(it);
        return i;
    }
    // Since `before`, only the paths in `gone` went.
    void expect_only_removed(const Inventory& before, const std::set<std::string>& gone) const {
        const InventoryDiff d = diff_inventories(before, snap());
        EXPECT_TRUE(d.added.empty() && d.changed.empty()) << d.text();
        EXPECT_EQ(std::set<std::string>(d.removed.begin(), d.removed.end()), gone) << d.text();
    }
    TempDir w, scratch;
};

struct MasterCase {
    const char* name;
    std::vector<std::string> create, compare;  // the master file as each names it
    const char* master;
};
void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

class AnotherTreesMaster : public Guard, public testing::WithParamInterface<MasterCase> {};

TEST_P(AnotherTreesMaster, RemovesNothingAndSaysWhyWithStatusFour) {
    const MasterCase& c = GetParam();
    std::vector<std::string> create = {"create", "projA/src"};
    create.insert(create.end(), c.create.begin(), c.create.end());
    ASSERT_EQ(travo(create).status, 0);
    age(w / c.master);
    const Inventory before = snap();
    std::vector<std::string> compare = {"compare", "projB/src", "--remove-extras", "-r", "rep/r.txt"};
    compare.insert(compare.end(), c.compare.begin(), c.compare.end());
    ExeResult r = travo(compare);
    EXPECT_EQ(r.status, 4) << r.err;
    expect_only_removed(before, {});
    EXPECT_NE(w.read("rep/r.txt").find(kOtherTree), std::string::npos) << w.read("rep/r.txt");
    EXPECT_EQ(r.err, "travo: --remove-extras removed nothing: the master file was made from " +
                         fs::canonical(w / "projA/src").string() +
                         ", not from this tree; to remove the extras all the same, run again with --force\n");
}

INSTANTIATE_TEST_SUITE_P(Masters, AnotherTreesMaster,
                         testing::Values(MasterCase{"TakenByTheTreesName", {}, {}, "src.mst"},
                                         MasterCase{"GivenByHand", {"-o", "a.mst"}, {"-m", "a.mst"}, "a.mst"}),
                         [](const testing::TestParamInfo<MasterCase>& i) { return std::string(i.param.name); });

TEST_F(Guard, ACopyElsewhereIsRefusedUntilForced) {
    ASSERT_EQ(travo({"create", "projA/src", "-o", "a.mst"}).status, 0);
    age(w / "a.mst");
    w.mkdir("copy");
    fs::copy(w / "projA/src", w / "copy/src", fs::copy_options::recursive);
    w.write("copy/src/new.o", "new\n");
    const Inventory before = snap();
    ExeResult r = travo({"compare", "copy/src", "-m", "a.mst", "--remove-extras", "-r", "rep/r.txt"});
    EXPECT_EQ(r.status, 4) << r.err;
    expect_only_removed(before, {});
    EXPECT_NE(w.read("rep/r.txt").find(kOtherTree), std::string::npos) << w.read("rep/r.txt");
    EXPECT_EQ(lines_of(unwrapped(r.err)), 1u) << r.err;
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;

    r = travo({"compare", "copy/src", "-m", "a.mst", "--remove-extras", "--force", "-r", "rep/r.txt"});
    EXPECT_EQ(r.status, 2) << r.err;
    expect_only_removed(before, {"copy/src/new.o"});
    EXPECT_EQ(r.err, "");
}

TEST_F(Guard, AMovedTreeIsStillThatTree) {
    ASSERT_EQ(travo({"create", "projA/src", "-o", "a.mst"}).status, 0);
    age(w / "a.mst");
    fs::rename(w / "projA", w / "renamed");
    w.write("renamed/src/new.o", "new\n");
    const Inventory before = snap();
    ExeResult r = travo({"compare", "renamed/src", "-m", "a.mst", "--remove-extras", "-r", "rep/r.txt"});
    EXPECT_EQ(r.status, 2) << r.err;
    expect_only_removed(before, {"renamed/src/new.o"});
    EXPECT_EQ(r.err, "");
}

// A path with a line feed, a blank, a backslash and a byte that is not
// UTF-8: the origin line holds it as one token, and a tree put back at that
// path (a new inode) is still found to be the tree the master file records.
TEST_F(Guard, ATreeRestoredAtAHostilePathIsThatTree) {
    const std::string odd = "line\nfeed blank\\back\xff";
    w.write(odd + "/src/kept.c", "kept\n");
    ASSERT_EQ(travo({"create", odd + "/src", "-o", "a.mst"}).status, 0);
    age(w / "a.mst");
    const std::string master = w.read("a.mst");
    const std::string line = "\n//travo-origin " + w.path() + "/line\\012feed\\040blank\\134back\\377/src ";
    EXPECT_NE(master.find(line), std::string::npos) << printable(master);
    fs::rename(w / odd, w / "backup");
    fs::copy(w / "backup", w / odd, fs::copy_options::recursive);
    w.write(odd + "/src/new.o", "new\n");
    const Inventory before = snap();
    ExeResult r = travo({"compare", odd + "/src", "-m", "a.mst", "--remove-extras", "-r", "rep/r.txt"});
    EXPECT_EQ(r.status, 2) << r.err;
    expect_only_removed(before, {odd + "/src/new.o"});
    EXPECT_EQ(r.err, "");
}

// travo reads a master file without an origin line, as travo-os2 writes
// it: the tree's holdings alone tell.
TEST_F(Guard, AMasterFileWithoutOriginIsRefusedWhereTheTreeHoldsNothingOfIt) {
    ASSERT_EQ(travo({"create", "projA/src", "-o", "a.mst"}).status, 0);
    std::string m = w.read("a.mst");
    const size_t at = m.find("//travo-origin ");
    ASSERT_NE(at, std::string::npos);
    w.write("a.mst", m.erase(at, m.find('\n', at) + 1 - at));
    age(w / "a.mst");
    const Inventory before = snap();
    ExeResult r = travo({"compare", "projB/src", "-m", "a.mst", "--remove-extras", "-r", "rep/r.txt"});
    EXPECT_EQ(r.status, 4) << r.err;
    expect_only_removed(before, {});
    EXPECT_NE(w.read("rep/r.txt").find(kTooLittle), std::string::npos) << w.read("rep/r.txt");
    EXPECT_EQ(r.err,
              "travo: --remove-extras removed nothing: only 0 of the 4 entries the master file records are in this "
              "tree; to remove the extras all the same, run again with --force\n");
}

// Each a damaged form of the origin line: the master file is refused as
// damaged (status 1) and nothing is removed; the line is refused in every
// build, as each reads it.
TEST_F(Guard, ADamagedOriginLineIsAStructureErrorAndRemovesNothing) {
    ASSERT_EQ(travo({"create", "projA/src", "-o", "a.mst"}).status, 0);
    const std::string good = w.read("a.mst");
    const size_t at = good.find("//travo-origin ");
    const size_t end = good.find('\r', at);
    ASSERT_NE(at, std::string::npos);
    const std::string fields = good.substr(at, end - at);
    w.write("projA/src/new.o", "new\n");
    const std::string path = fs::canonical(w / "projA/src").string();
    for (const std::string& damaged :
         {std::string("//travo-origin"), "//travo-origin " + path, "//travo-origin " + path + " 1:2",
          fields + " one-too-many", "//travo-origin " + path + "\\9 1:2 3.000000000",
          "//travo-origin " + path + " 12 3.000000000", "//travo-origin " + path + " 1:2 3.5"}) {
        w.write("a.mst", good.substr(0, at) + damaged + good.substr(end));
        age_file(w / "a.mst");
        const Inventory before = snap();
        ExeResult r = travo({"compare", "projA/src", "-m", "a.mst", "--remove-extras", "-r", "rep/r.txt"});
        EXPECT_EQ(r.status, 1) << damaged << "\n" << r.err;
        EXPECT_EQ(r.err, "travo: 'a.mst' is not a master file, or it is damaged\n") << damaged;
        expect_only_removed(before, {});
    }
    w.write("a.mst", good);
    age(w / "a.mst");
    ExeResult r = travo({"compare", "projA/src", "-m", "a.mst", "--remove-extras", "-r", "rep/r.txt"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(w.exists("projA/src/new.o"));
}

// ---- The faithful builds ---------------------------------------------------

// Drive C holds T1 (recorded) and T2 (another tree) and a sentinel, D the
// master file and the report, R the fast drive.
class FaithfulGuard : public testing::TestWithParam<Exe> {
protected:
    FaithfulGuard() {
        c.write("T1/A.TXT", "a");
        c.write("T1/B.TXT", "b");
        c.write("T1/SUB/C.TXT", "c");
        c.write("T2/X.TXT", "x");
        c.write("T2/NEW/Y.TXT", "y");
        c.write("SENTINEL/FILE.TXT", "precious");
    }
    ExeResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        env["TRAVO_DRIVES"] = "C=" + c.path() + ";D=" + d.path() + ";R=" + r.path() + "|RAMKO";
        return run_exe(GetParam().path, args, env, c.path(), scratch.path());
    }
    TempDir c, d, r, scratch;
};

TEST_P(FaithfulGuard, AnotherTreesMasterRemovesNothingUnlessTravoForceIsSet) {
    ASSERT_EQ(run({"/MX", "C:\\T1", "D:\\T1.MST"}).status, 3);
    // Byte for byte the system's format: no origin line.
    EXPECT_EQ(d.read("T1.MST").find("//travo-origin"), std::string::npos);
    age(d / "T1.MST");
    const Inventory before = take_inventory(c.path());
    ExeResult res = run({"/SDTAWRB", "C:\\T2", "D:\\T1.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2) << res.err;
    InventoryDiff diff = diff_inventories(before, take_inventory(c.path()));
    EXPECT_TRUE(diff.empty()) << diff.text();
    EXPECT_NE(d.read("OUT.TXT").find(kClassicTooLittle), std::string::npos) << d.read("OUT.TXT");
    EXPECT_NE(res.err.find("option R removed nothing: only 0 of the "), std::string::npos) << res.err;
    EXPECT_NE(unwrapped(res.err).find("run again with TRAVO_FORCE=1\n"), std::string::npos) << res.err;

    res = run({"/SDTAWRB", "C:\\T2", "D:\\T1.MST", "D:\\OUT.TXT"}, {{"TRAVO_FORCE", "1"}});
    EXPECT_EQ(res.status, 2) << res.err;
    diff = diff_inventories(before, take_inventory(c.path()));
    EXPECT_TRUE(diff.added.empty() && diff.changed.empty()) << diff.text();
    EXPECT_EQ(std::set<std::string>(diff.removed.begin(), diff.removed.end()),
              (std::set<std::string>{"T2/X.TXT", "T2/NEW", "T2/NEW/Y.TXT"}))
        << diff.text();
}

TEST_P(FaithfulGuard, ReadsTravosOriginLineAsACommentAndItsDamageAsAnError) {
    ASSERT_EQ(run({"/MX", "C:\\T1", "D:\\T1.MST"}).status, 3);
    const std::string plain = d.read("T1.MST");
    const size_t after_header = plain.find('\n') + 1;
    c.write("T1/NEW.TXT", "n");
    d.write("T1.MST", plain.substr(0, after_header) + "//travo-origin /elsewhere 1:2 3.000000000\r\n" +
                          plain.substr(after_header));
    age(d / "T1.MST");
    // A faithful build does not check where the master file was made.
    ExeResult res = run({"/SDTAWRB", "C:\\T1", "D:\\T1.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 2) << res.err;
    EXPECT_FALSE(c.exists("T1/NEW.TXT")) << d.read("OUT.TXT");
    c.write("T1/NEW.TXT", "n");
    d.write("T1.MST", plain.substr(0, after_header) + "//travo-origin /elsewhere 1:2\r\n" + plain.substr(after_header));
    res = run({"/SDTAWRB", "C:\\T1", "D:\\T1.MST", "D:\\OUT.TXT"});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.cells(15, 20, 42), "ERROR - Master file structure error.      ");
    EXPECT_TRUE(c.exists("T1/NEW.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Builds, FaithfulGuard, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
