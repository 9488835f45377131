// One name discipline from the listing to the deletion: the form's name rule,
// removal confined below a root, read-only files, working files owned by
// identity, and files that are no regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/host/host_fs.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

HostFs fs_over(const TempDir& c, NameRule rule = os2_name_rule()) {
    DriveTable t;
    t[2] = Drive{c.path(), std::nullopt};
    return HostFs(std::move(t), c.path(), rule);
}

// Every path below a directory with its type, mode and content.
std::map<std::string, std::string> inventory(const std::string& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st;
        lstat(it->path().c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            what += ':';
            what.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        out[it->path().string().substr(root.size())] = what;
    }
    return out;
}

std::vector<std::string> names(HostFs& fs, const std::string& dir) {
    std::vector<HostEntry> entries;
    EXPECT_TRUE(fs.list(dir, entries)) << dir;
    std::vector<std::string> n;
    for (auto& e : entries) n.push_back(e.name);
    std::sort(n.begin(), n.end());
    return n;
}

TEST(NameDiscipline, EachFormListsOnlyTheNamesItCanHoldAndCountsTheRest) {
    TempDir c;
    for (const char* name : {"t/ok.txt", "t/a\\b", "t/a:b", "t/q?", "t/st*r", "t/p|ipe", "t/lt<", "t/quo\"te",
                             "t/ctl\x01", "t/del\x7f", "t/Same.c", "t/SAME.C", "t/Long name.text"})
        c.write(name, "x");
    const std::string longest(255, 'n');
    c.write("t/" + longest, "x");
    HostFs os2 = fs_over(c);
    EXPECT_EQ(names(os2, "C:\\T"),
              (std::vector<std::string>{".", "..", "Long name.text", "SAME.C", "Same.c", longest, "ok.txt"}));
    EXPECT_EQ(os2.lister().hidden_names(), 9);
    HostFs dos = fs_over(c, dos_name_rule());
    EXPECT_EQ(names(dos, "C:\\T"), (std::vector<std::string>{".", "..", "ok.txt"}));
    EXPECT_EQ(dos.lister().hidden_names(), 13);
}

TEST(NameDiscipline, PathsNeverReachANameTheFormCannotHold) {
    TempDir c;
    c.write("a:b/X", "x");
    c.write("b/X", "other");
    c.write("Same.c", "1");
    c.write("SAME.C", "2");
    HostFs os2 = fs_over(c);
    // "a:" in a host spelling is no drive, and a name with ":" is no name.
    EXPECT_EQ(os2.resolver().resolve("C:\\A:B\\X").status, Lookup::NotFound);
    EXPECT_EQ(os2.delete_file("C:\\A:B\\X"), -1);
    EXPECT_EQ(os2.access().open("C:\\NEW:NAME", OpenMode::Write), nullptr);
    EXPECT_FALSE(c.exists("NEW:NAME"));
    EXPECT_EQ(os2.resolver().resolve("C:\\Same.c").host, c / "Same.c");  // the exact spelling first
    HostFs dos = fs_over(c, dos_name_rule());
    EXPECT_EQ(dos.resolver().resolve("C:\\SAME.C").status, Lookup::NotFound);  // a twin is neither
    EXPECT_EQ(dos.delete_file("C:\\SAME.C"), -1);
    EXPECT_EQ(c.read("b/X"), "other");
    EXPECT_TRUE(c.exists("SAME.C") && c.exists("Same.c") && c.exists("a:b/X"));
}

TEST(NameDiscipline, RemovalBelowARootCannotReachOutsideWhateverItIsHanded) {
    TempDir top;
    top.write("tree/sub/keep.txt", "k");
    top.write("tree/sub/gone.txt", "g");
    top.write("tree/Empty/.keep", "");
    fs::remove(top / "tree/Empty/.keep");
    top.write("sentinel/secret.txt", "s");
    top.mkdir("sentinel/dir");
    fs::create_directory_symlink(top / "sentinel", top / "tree/link");
    HostFs fs = fs_over(top);
    // A removal goes only through directories a walk has listed.
    names(fs, "C:\\tree");
    names(fs, "C:\\tree\\sub");
    const auto before = inventory(top / "sentinel");
    const char* hostile[] = {"..\\sentinel\\secret.txt",
                             "sub\\..\\..\\sentinel\\secret.txt",
                             "",
                             "\\",
                             "sub\\\\keep.txt",
                             "sub/../../sentinel/secret.txt",
                             ".",
                             "..",
                             "link\\secret.txt",
                             "link\\dir",
                             "sub\\",
                             "C:\\sentinel\\secret.txt",
                             "..\\sentinel\\dir",
                             "sub\\.\\keep.txt",
                             "sub\\nope\\..\\keep.txt"};
    for (const char* rel : hostile) {
        EXPECT_EQ(fs.remover().delete_file_beneath("C:\\tree", rel), Removal::Failed) << rel;
        EXPECT_EQ(fs.remover().remove_dir_beneath("C:\\tree", rel), Removal::Failed) << rel;
    }
    EXPECT_EQ(inventory(top / "sentinel"), before);
    EXPECT_TRUE(top.exists("tree/sub/keep.txt") && top.exists("tree/link"));
    // What lies below the root goes as asked: the root found without regard
    // to case, the names below it as the OS/2 form lists them, spelt exactly.
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\TREE\\", "SUB\\GONE.TXT"), Removal::Failed);
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\TREE\\", "sub\\gone.txt"), Removal::Removed);
    EXPECT_EQ(fs.remover().remove_dir_beneath("C:\\TREE\\", "Empty"), Removal::Removed);
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\TREE\\", "link"), Removal::Removed);  // the link itself
    EXPECT_FALSE(top.exists("tree/sub/gone.txt") || top.exists("tree/Empty") || top.exists("tree/link"));
    EXPECT_EQ(inventory(top / "sentinel"), before);
}

// A directory seen by a listing, then swapped for a link out of the tree:
// the directory moved away or deleted, a link put in its place. Neither a
// listing nor a removal goes through the link, and nothing changes on
// either side of it.
struct Spot {
    bool off_drive;  // in a directory no drive holds; else below C
    const char* path;
};
struct SwapCase {
    const char* name;
    std::vector<std::pair<Spot, const char*>> files;  // and their contents
    const char* resolved;                             // looked up before the swap, so cached; nullptr: none
    std::vector<const char*> seen;                    // listed before the swap, in order
    const char* swapped;                              // below C
    const char* kept_at;                              // where the directory seen goes, below C; nullptr: deleted
    Spot target;                                      // of the link
    const char* unlisted;                             // a directory no listing reaches now; nullptr: none asked
    const char* root;
    const char* rel;  // the removal refused
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwappedForALink : public testing::TestWithParam<SwapCase> {};

TEST_P(SwappedForALink, IsNeitherListedNorCrossed) {
    const SwapCase& c = GetParam();
    TempDir top, other;
    for (const auto& [at, content] : c.files) (at.off_drive ? other : top).write(at.path, content);
    HostFs fs = fs_over(top);
    if (c.resolved) {
        ASSERT_EQ(fs.resolver().resolve(c.resolved).status, Lookup::Found);
    }
    for (const char* dir : c.seen) names(fs, dir);
    if (c.kept_at)
        fs::rename(top / c.swapped, top / c.kept_at);
    else
        fs::remove_all(top / c.swapped);
    fs::create_directory_symlink((c.target.off_drive ? other : top) / c.target.path, top / c.swapped);
    const auto here = inventory(top.path()), there = inventory(other.path());
    if (c.unlisted) {
        // Asked twice: the second time it is still not the directory seen.
        for (int again = 0; again < 2; ++again) {
            std::vector<HostEntry> entries;
            EXPECT_FALSE(fs.list(c.unlisted, entries)) << again;
            EXPECT_TRUE(entries.empty()) << again;
        }
    }
    EXPECT_EQ(fs.remover().delete_file_beneath(c.root, c.rel), Removal::Failed);
    EXPECT_EQ(inventory(top.path()), here);
    EXPECT_EQ(inventory(other.path()), there);
}

INSTANTIATE_TEST_SUITE_P(NameDiscipline, SwappedForALink,
                         testing::Values(SwapCase{"subdirectory_midway",
                                                  {{{false, "tree/sub/x.txt"}, "x"}, {{false, "sentinel/x.txt"}, "s"}},
                                                  "C:\\tree\\sub\\x.txt",
                                                  {"C:\\tree", "C:\\tree\\sub"},
                                                  "tree/sub",
                                                  nullptr,
                                                  {false, "sentinel"},
                                                  nullptr,
                                                  "C:\\tree",
                                                  "sub\\x.txt"},
                                         // The very directory that was listed, moved outside and reached by
                                         // a link where it stood: what lies in it is outside the tree now.
                                         SwapCase{"moved_out_and_linked_back",
                                                  {{{false, "tree/sub/x.txt"}, "x"}, {{false, "outside/keep"}, "o"}},
                                                  nullptr,
                                                  {"C:\\tree", "C:\\tree\\sub"},
                                                  "tree/sub",
                                                  "outside/sub",
                                                  {false, "outside/sub"},
                                                  nullptr,
                                                  "C:\\tree",
                                                  "sub\\x.txt"},
                                         SwapCase{"subdirectory_before_it_is_listed",
                                                  {{{false, "tree/sub/a"}, "a"}, {{true, "secret"}, "s"}},
                                                  nullptr,
                                                  {"C:\\tree"},
                                                  "tree/sub",
                                                  nullptr,
                                                  {true, ""},
                                                  "C:\\tree\\sub",
                                                  "C:\\tree\\sub",
                                                  "secret"},
                                         // A directory above a seen one swapped: its subdirectory is opened
                                         // in the parent held open, so the link is never gone through (what
                                         // is listed then: the test after this table).
                                         SwapCase{"directory_above_a_seen_subdirectory",
                                                  {{{false, "tree/sub/inner/a"}, "a"}, {{true, "inner/secret"}, "s"}},
                                                  nullptr,
                                                  {"C:\\tree", "C:\\tree\\sub"},
                                                  "tree/sub",
                                                  "tree/sub.real",
                                                  {true, ""},
                                                  nullptr,
                                                  "C:\\tree",
                                                  "sub\\inner\\secret"},
                                         SwapCase{"root",
                                                  {{{false, "tree/x.txt"}, "x"}, {{false, "victim/x.txt"}, "v"}},
                                                  nullptr,
                                                  {"C:\\tree"},
                                                  "tree",
                                                  "tree.real",
                                                  {false, "victim"},
                                                  nullptr,
                                                  "C:\\tree",
                                                  "x.txt"}),
                         [](const testing::TestParamInfo<SwapCase>& i) { return std::string(i.param.name); });

TEST(NameDiscipline, ARootNeverListedIsNotEntered) {
    TempDir top;
    top.write("nope/x.txt", "x");
    HostFs fs = fs_over(top);
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\nope", "x.txt"), Removal::Failed);
    EXPECT_EQ(top.read("nope/x.txt"), "x");
}

TEST(NameDiscipline, ADirectoryReplacedByAnotherOfItsNameIsNotEntered) {
    // No link anywhere: the listed directory is renamed away and a real one
    // made under its name. What the new one holds no listing saw.
    for (NameRule rule : {os2_name_rule(), dos_name_rule()}) {
        TempDir top;
        top.write("TREE/SUB/X.TXT", "listed");
        top.mkdir("TREE/SUB/INNER");
        top.mkdir("ELSE");
        HostFs fs = fs_over(top, rule);
        names(fs, "C:\\TREE");
        names(fs, "C:\\TREE\\SUB");
        fs::rename(top / "TREE/SUB", top / "TREE/AWAY");
        top.write("TREE/SUB/X.TXT", "planted");
        top.mkdir("TREE/SUB/INNER");
        const auto before = inventory(top / "TREE");
        EXPECT_EQ(fs.remover().delete_file_beneath("C:\\TREE", "SUB\\X.TXT"), Removal::Failed);
        EXPECT_EQ(fs.remover().remove_dir_beneath("C:\\TREE", "SUB\\INNER"), Removal::Failed);
        // Nor is it listed by its path, once nothing of the old SUB is held
        // open: the directory SUB's listing saw there is gone.
        names(fs, "C:\\ELSE");
        std::vector<HostEntry> entries;
        EXPECT_FALSE(fs.list("C:\\TREE\\SUB\\INNER", entries));
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(inventory(top / "TREE"), before);
        // The listed one put back is entered: the refusal was for the swap.
        fs::remove_all(top / "TREE/SUB");
        fs::rename(top / "TREE/AWAY", top / "TREE/SUB");
        EXPECT_EQ(fs.remover().delete_file_beneath("C:\\TREE", "SUB\\X.TXT"), Removal::Removed);
    }
}

TEST(NameDiscipline, RemovalStaysOnTheSearchPathsFileSystem) {
    TempDir top, outside;
    outside.write("data", "on another file system");
    top.mkdir("tree/mnt");
    if (mount(outside.path().c_str(), (top / "tree/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{top / "tree/mnt"};
    HostFs fs = fs_over(top);
    names(fs, "C:\\tree");
    names(fs, "C:\\tree\\mnt");
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\tree", "mnt\\data"), Removal::Failed);
    EXPECT_EQ(outside.read("data"), "on another file system");
}

TEST(NameDiscipline, ADirectoryAboveASeenSubdirectorySwappedForALinkIsNotCrossed) {
    // A subdirectory is opened by its name in the parent the walk holds
    // open, so a link put in the parent's place since is never gone
    // through: the listing is the directory the parent's listing saw.
    // Nothing beyond the link is listed or removed.
    TempDir top, outside;
    outside.write("inner/secret", "s");
    top.write("tree/sub/inner/a", "a");
    HostFs fs = fs_over(top);
    names(fs, "C:\\tree");
    names(fs, "C:\\tree\\sub");
    fs::rename(top / "tree/sub", top / "tree/sub.real");
    fs::create_directory_symlink(outside.path(), top / "tree/sub");
    std::vector<HostEntry> entries;
    EXPECT_TRUE(fs.list("C:\\tree\\sub\\inner", entries));
    std::vector<std::string> seen;
    for (const HostEntry& e : entries) seen.push_back(e.name);
    EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "a"}));
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\tree", "sub\\inner\\secret"), Removal::Failed);
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\tree", "sub\\inner\\a"), Removal::Failed);
    EXPECT_EQ(outside.read("inner/secret"), "s");
    EXPECT_EQ(top.read("tree/sub.real/inner/a"), "a");
}

TEST(NameDiscipline, ADirectoryThatGainedATwinSinceItWasSeenIsNotReached) {
    TempDir c;
    c.write("T/SUB/A", "a");
    HostFs fs = fs_over(c, dos_name_rule());
    names(fs, "C:\\T");
    c.mkdir("T/sub");  // now two spellings: the DOS build can name neither
    names(fs, "C:\\T");
    std::vector<HostEntry> entries;
    EXPECT_FALSE(fs.list("C:\\T\\SUB", entries));
    EXPECT_EQ(fs.resolver().resolve("C:\\T\\SUB\\A").status, Lookup::NotFound);
}

TEST(NameDiscipline, AnExtraThatVanishedNeverTakesItsTwinAlong) {
    TempDir c;
    c.write("t/Foo", "recorded");
    c.write("t/FOO", "extra");
    HostFs fs = fs_over(c);
    names(fs, "C:\\t");
    fs::remove(c / "t/FOO");
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "FOO"), Removal::Failed);
    EXPECT_EQ(c.read("t/Foo"), "recorded");
}

TEST(NameDiscipline, AFileAnotherRunHoldsLockedIsNotDeleted) {
    TempDir c, other;
    c.write("t/AA.AAA", "");
    DriveTable t;
    t[2] = Drive{c.path(), std::nullopt};
    t[17] = Drive{other.path(), std::string("RAMKO")};
    HostFs fs(std::move(t), c.path(), dos_name_rule());
    HostFs theirs = fs_over(c, dos_name_rule());
    ASSERT_EQ(theirs.reservations().create_exclusive("C:\\t\\AA.AAB"), 0);  // held locked by its owner
    names(fs, "C:\\");
    names(fs, "C:\\t");
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "AA.AAB"), Removal::InUse);
    EXPECT_TRUE(c.exists("t/AA.AAB"));
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "AA.AAA"), Removal::Removed);
}

TEST(NameDiscipline, AReadOnlyFileIsNotWrittenOver) {
    TempDir c;
    c.write("OUT.TXT", "kept");
    chmod((c / "OUT.TXT").c_str(), 0444);
    HostFs fs = fs_over(c);
    EXPECT_EQ(fs.access().open("C:\\OUT.TXT", OpenMode::Write), nullptr);
    EXPECT_EQ(c.read("OUT.TXT"), "kept");
}

TEST(NameDiscipline, ReadOnlyFilesAreNotDeleted) {
    TempDir c;
    c.write("t/ro.txt", "r");
    chmod((c / "t/ro.txt").c_str(), 0444);
    HostFs fs = fs_over(c);
    names(fs, "C:\\");
    names(fs, "C:\\t");
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "ro.txt"), Removal::Failed);
    EXPECT_EQ(fs.delete_file("C:\\t\\ro.txt"), -1);
    EXPECT_EQ(fs.remover().remove_dir_beneath("C:\\", "t"), Removal::Failed);
    EXPECT_EQ(c.read("t/ro.txt"), "r");
}

TEST(NameDiscipline, AWorkingFileIsDeletedOnlyWhileItIsTheOneReserved) {
    TempDir r;
    DriveTable t;
    t[17] = Drive{r.path(), std::string("RAMKO")};
    HostFs fs(std::move(t), r.path(), dos_name_rule());
    ASSERT_EQ(fs.reservations().create_exclusive("R:\\AA.AAA"), 0);
    ASSERT_EQ(fs.delete_file("R:\\AA.AAA"), 0);
    // Another run takes the freed name: this one never touches it again.
    r.write("AA.AAA", "theirs");
    EXPECT_EQ(fs.delete_file("R:\\AA.AAA"), -1);
    EXPECT_EQ(fs.access().open("R:\\AA.AAA", OpenMode::Write), nullptr);
    EXPECT_TRUE(fs.reservations().remove_leftover_reservations().empty());
    EXPECT_EQ(r.read("AA.AAA"), "theirs");
    // A reserved file replaced under the run is neither written nor removed.
    ASSERT_EQ(fs.reservations().create_exclusive("R:\\AA.AAB"), 0);
    fs::remove(r / "AA.AAB");
    r.write("AA.AAB", "theirs");
    EXPECT_EQ(fs.access().open("R:\\AA.AAB", OpenMode::Write), nullptr);
    EXPECT_TRUE(fs.reservations().remove_leftover_reservations().empty());
    EXPECT_EQ(r.read("AA.AAB"), "theirs");
    // One still as reserved is removed at exit, and named.
    ASSERT_EQ(fs.reservations().create_exclusive("R:\\AA.AAC"), 0);
    EXPECT_EQ(fs.reservations().remove_leftover_reservations(), (std::vector<std::string>{"R:\\AA.AAC"}));
    EXPECT_FALSE(r.exists("AA.AAC"));
}

TEST(NameDiscipline, WritesFollowNoLinkAndOnlyRegularFilesOpen) {
    TempDir c, outside;
    outside.write("target", "precious");
    fs::create_symlink(outside / "target", c / "OUT.TXT");
    mkfifo((c / "fifo.mst").c_str(), 0644);
    HostFs fs = fs_over(c);
    EXPECT_EQ(fs.access().open("C:\\OUT.TXT", OpenMode::Write), nullptr);
    EXPECT_EQ(outside.read("target"), "precious");
    EXPECT_EQ(fs.access().open("C:\\fifo.mst", OpenMode::Read), nullptr);  // refused, not waited on
    EXPECT_EQ(fs.access().open("C:\\fifo.mst", OpenMode::Write), nullptr);
    c.write("old.txt", "longer content");
    auto out = fs.access().open("C:\\old.txt", OpenMode::Write);
    ASSERT_NE(out, nullptr);
    out->write("new", 3);
    out->close();
    EXPECT_EQ(c.read("old.txt"), "new");
}

TEST(NameDiscipline, KernelPseudoFileSystemsListAsEmptyDirectories) {
    if (!fs::exists("/proc/self")) GTEST_SKIP() << "no /proc here";
    DriveTable t;
    t[2] = Drive{"/", std::nullopt};
    HostFs fs(std::move(t), "/", os2_name_rule());
    EXPECT_EQ(names(fs, "C:\\proc"), (std::vector<std::string>{".", ".."}));
    if (fs::exists("/sys/kernel")) {
        EXPECT_EQ(names(fs, "C:\\sys"), (std::vector<std::string>{".", ".."}));
    }
}

}  // namespace
}  // namespace travo::host
