// The three builds on a tree whose absolute path is longer than one system
// call takes (PATH_MAX): a create, a compare of the tree as it was and after
// a change, and the removal of an extra, with an inventory of the tree and
// of a sentinel beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/deep_dir.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

// Written long ago, so that no extra made since is kept as older than it.
void age(const DeepDir& deep, const char* name) { EXPECT_TRUE(age_master_at(deep.fd(), name)) << name; }

// What a compare with removal may change of the chain: the one extra goes.
void expect_only_removed(const Inventory& before, const Inventory& after, const std::string& extra) {
    const InventoryDiff d = diff_inventories(before, after);
    EXPECT_EQ(d.removed, std::vector<std::string>{extra}) << d.text();
    EXPECT_TRUE(d.added.empty()) << d.text();
    EXPECT_TRUE(d.changed.empty()) << d.text();
}

TEST(LongPaths, TravoWorksOnATreeBelowADirectoryDeeperThanACallTakes) {
    TempDir w, scratch;
    DeepDir deep(w.path(), std::string(200, 'd'));
    ASSERT_TRUE(deep.made());
    ASSERT_GT(deep.path().size(), size_t{PATH_MAX});
    deep.write("tree/kept.txt", "kept\n");
    deep.write("tree/sub/recorded.c", "recorded\n");
    deep.write("sentinel/sentinel.txt", "sentinel\n");
    // From the deep directory, as a user who went there step by step: DIR
    // and the master file are short as typed, long as the host spells them.
    auto travo = [&](const std::vector<std::string>& args) {
        return run_exe(TRAVO_LINUX_EXE, args, {}, deep.path(), scratch.path());
    };
    const ExeResult made = travo({"create", "tree"});
    ASSERT_EQ(made.status, 0) << made.err;
    age(deep, "tree.mst");
    const ExeResult same = travo({"compare", "tree"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;

    deep.write("tree/kept.txt", "kept, and changed\n");
    deep.write("tree/sub/extra.txt", "extra\n");
    const ExeResult changed = travo({"compare", "tree"});
    EXPECT_EQ(changed.status, 2) << changed.err;
    EXPECT_NE(changed.out.find("\nmismatched file size=5->18 "), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find(" 'sub/extra.txt'\n"), std::string::npos) << changed.out;

    const Inventory before = take_inventory(deep.fd());
    const ExeResult removed = travo({"compare", "--remove-extras", "tree"});
    EXPECT_EQ(removed.status, 2) << removed.err;
    EXPECT_NE(removed.out.find("\nremoved file 'sub/extra.txt'\n"), std::string::npos) << removed.out;
    expect_only_removed(before, take_inventory(deep.fd()), "tree/sub/extra.txt");
}

class LongDrive : public testing::TestWithParam<Exe> {};

// The drive table maps a drive to a host directory as travo maps DIR: the
// same rule serves the faithful builds' drives.
TEST_P(LongDrive, ADriveDeeperThanACallTakesIsCreatedComparedAndRemovedIn) {
    TempDir w, scratch;
    DeepDir deep(w.path(), "DDDDDDDD");
    ASSERT_TRUE(deep.made());
    ASSERT_GT(deep.path().size(), size_t{PATH_MAX});
    deep.write("TREE/KEPT.TXT", "kept\n");
    deep.write("TREE/SUB/RECORDED.C", "recorded\n");
    deep.write("SENTINEL/SENTINEL.TXT", "sentinel\n");
    w.mkdir("fast");
    w.mkdir("out");
    const std::map<std::string, std::string> env = {
        {"TRAVO_DRIVES",
         "C=" + deep / "TREE" + ";D=" + deep.path() + ";O=" + w / "out" + ";R=" + w / "fast" + "|RAMKO"}};
    auto run = [&](const std::vector<std::string>& args) {
        return run_exe(GetParam().path, args, env, w.path(), scratch.path());
    };
    const ExeResult made = run({"/MX", "C:\\", "D:\\T.MST"});
    ASSERT_EQ(made.status, 3) << made.err;
    age(deep, "T.MST");
    const ExeResult same = run({"/SDTAB", "C:\\", "D:\\T.MST", "/N", "R"});
    EXPECT_EQ(same.status, 0) << same.err;

    deep.write("TREE/KEPT.TXT", "kept, and changed\n");
    deep.write("TREE/SUB/EXTRA.TXT", "extra\n");
    const ExeResult changed = run({"/SDTAB", "C:\\", "D:\\T.MST", "O:\\OUT.TXT", "R"});
    EXPECT_EQ(changed.status, 2) << changed.err;
    const std::string report = w.read("out/OUT.TXT");
    EXPECT_NE(report.find("Mismatched File :      C:\\KEPT.TXT"), std::string::npos) << report;
    EXPECT_NE(report.find("Extra File :           C:\\SUB\\EXTRA.TXT"), std::string::npos) << report;

    const Inventory before = take_inventory(deep.fd());
    const ExeResult removed = run({"/SDTARB", "C:\\", "D:\\T.MST", "/N", "R"});
    EXPECT_EQ(removed.status, 2) << removed.err;
    expect_only_removed(before, take_inventory(deep.fd()), "TREE/SUB/EXTRA.TXT");
    EXPECT_TRUE(take_inventory(w / "fast").empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, LongDrive, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
