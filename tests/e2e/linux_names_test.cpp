// travo's names, end to end: every name the host holds is recorded, each
// change to it reported, each extra of such a name removed and nothing else
// (an inventory of the tree and of a sentinel beside it), held against what
// mtree -c / mtree -f say of the same tree and the same changes; names equal
// but for case are two names; patterns are the shell's globs, held against
// find -name on the same tree; --exclude-from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/deep_dir.h"
#include "support/host_files.h"
#include "support/json_records.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

namespace fs = std::filesystem;

// Installed by scripts/install-deps.sh for the test set: never skipped.
constexpr const char* kMtree = "/usr/bin/mtree";
constexpr std::time_t kRecorded = kLongAgo + 86400;  // after the aged master file, long before now

// T the tree, S a sentinel beside it, m the master files, j the reports.
class Names : public testing::Test {
protected:
    Names() {
        w.mkdir("T");
        w.write("S/sentinel.txt", "sentinel\n");
        w.mkdir("m");
        w.mkdir("j");
    }
    std::string T() const { return w / "T"; }
    ExeResult travo(const std::vector<std::string>& args) {
        return run_exe(TRAVO_LINUX_EXE, args, {}, w.path(), scratch.path());
    }
    ExeResult run(const std::string& exe, const std::vector<std::string>& args) {
        return run_exe(exe, args, {}, w.path(), scratch.path());
    }
    // expect_status -1: either 0 or 2.
    std::set<std::string> json(const std::vector<std::string>& args, int expect_status) {
        std::vector<std::string> all = {"compare", "T", "-m", "m/T.mst", "-q", "--json", "j/out.json"};
        all.insert(all.end(), args.begin(), args.end());
        ExeResult r = travo(all);
        EXPECT_TRUE(expect_status < 0 ? r.status == 0 || r.status == 2 : r.status == expect_status)
            << r.status << " " << r.err;
        int status = -1;
        std::set<std::string> records = read_json_records(w / "j/out.json", w.path(), scratch.path(), status);
        EXPECT_EQ(status, r.status);
        return records;
    }
    void create(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"create", "T", "-o", "m/T.mst"};
        args.insert(args.end(), extra.begin(), extra.end());
        ExeResult r = travo(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // No name left out, none said to be.
        EXPECT_EQ(r.err, "");
    }
    // The files a master file made with `options` records: each grown by
    // one byte, and so reported mismatched by a compare of sizes.
    std::set<std::string> recorded_files(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"create", "T", "-o", "m/T.mst"};
        args.insert(args.end(), options.begin(), options.end());
        ExeResult made = travo(args);
        EXPECT_EQ(made.status, 0) << made.err;
        for (auto& e : fs::recursive_directory_iterator(T()))
            if (e.is_regular_file()) std::ofstream(e.path(), std::ios::app) << "+";
        std::set<std::string> out;
        for (const std::string& rec : json({"--check=size"}, -1))
            if (rec.rfind("mismatched file ", 0) == 0) out.insert(rec.substr(16));
        return out;
    }
    // What find selects below T, as the same hex paths.
    std::set<std::string> found(const std::vector<std::string>& expression) {
        std::vector<std::string> args = {".", "-mindepth", "1"};
        args.insert(args.end(), expression.begin(), expression.end());
        args.push_back("-print0");
        ExeResult r = run_exe("/usr/bin/find", args, {}, T(), scratch.path());
        EXPECT_EQ(r.status, 0) << r.err;
        std::set<std::string> out;
        for (size_t at = 0; at < r.out.size();) {
            const size_t end = r.out.find('\0', at);
            out.insert(hex_of(r.out.substr(at + 2, end - at - 2)));  // without "./"
            at = end + 1;
        }
        return out;
    }
    TempDir w, scratch;
};

struct NameCase {
    const char* label;
    std::string name;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

std::string r(const std::string& kind, const std::string& type, const std::string& path) {
    return kind + " " + type + " " + hex_of(path);
}

class HostileNames : public Names, public testing::WithParamInterface<NameCase> {};

TEST_P(HostileNames, AreRecordedComparedAndRemovedAsTheHostSpellsThem) {
    ASSERT_EQ(access(kMtree, X_OK), 0) << "mtree is missing: scripts/install-deps.sh test installs it";
    const std::string n = GetParam().name;
    w.write("T/" + n, "a\n");
    w.write("T/sub/" + n + "/inner", "i\n");
    w.write("T/plain.txt", "p\n");
    for (const char* p : {"T/sub", "T/plain.txt"}) set_time(w / p, kRecorded);
    for (const std::string& p : {"T/" + n, "T/sub/" + n, "T/sub/" + n + "/inner"}) set_time(w / p, kRecorded);
    create();
    // Made long ago: every extra below is newer, so option R may take it.
    ASSERT_TRUE(age_master(w / "m/T.mst"));
    ExeResult listed = run(kMtree, {"-c", "-k", "type,size,time", "-p", T()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    w.write("m/T.mtree", listed.out);
    EXPECT_TRUE(json({}, 0).empty());

    w.write("T/" + n, "a, grown\n");
    w.write("T/sub/" + n + "/inner", "i, grown\n");
    w.write("T/sub/" + n + "/" + n, "extra\n");
    w.write("T/new/" + n, "extra\n");
    ExeResult mtree = run(kMtree, {"-f", w / "m/T.mtree", "-p", T()});
    EXPECT_EQ(mtree.status, 2) << mtree.out;
    // mtree names a changed entry as the host spells it, then a colon.
    for (const std::string& changed :
         {n + ":", "sub/" + n + "/inner:", "sub/" + n + ":", "extra: sub/" + n + "/" + n, std::string("extra: new")})
        EXPECT_NE(mtree.out.find(changed), std::string::npos) << printable(changed) << "\n" << printable(mtree.out);
    const std::set<std::string> changes = {r("mismatched", "file", n),
                                           r("mismatched", "dir", "sub/" + n),
                                           r("mismatched", "file", "sub/" + n + "/inner"),
                                           r("extra", "file", "sub/" + n + "/" + n),
                                           r("extra", "dir", "new"),
                                           r("extra", "file", "new/" + n)};
    EXPECT_EQ(json({}, 2), changes);
    // The text report gives each change one line, whatever bytes the name holds.
    ExeResult report = travo({"compare", "T", "-m", "m/T.mst"});
    EXPECT_EQ(report.status, 2);
    EXPECT_EQ(report.out.find('\r'), std::string::npos) << printable(report.out);
    size_t lines = 0;
    std::istringstream text(report.out);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("mismatched ", 0) == 0 || line.rfind("extra ", 0) == 0)
            ++lines;
        else
            EXPECT_TRUE(line.rfind("# ", 0) == 0 || line.rfind("summary ", 0) == 0) << printable(line);
    }
    EXPECT_EQ(lines, changes.size()) << printable(report.out);

    const Inventory before = take_inventory(w.path());
    std::set<std::string> removal = json({"--remove-extras"}, 2);
    EXPECT_TRUE(removal.count(r("removed", "file", "sub/" + n + "/" + n))) << testing::PrintToString(removal);
    EXPECT_TRUE(removal.count(r("removed", "file", "new/" + n)));
    EXPECT_TRUE(removal.count(r("removed", "dir", "new")));
    const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
    const std::set<std::string> gone = {"T/sub/" + n + "/" + n, "T/new", "T/new/" + n};
    EXPECT_EQ(std::set<std::string>(d.removed.begin(), d.removed.end()), gone) << d.text();
    for (const std::string& p : d.changed) EXPECT_EQ(p, "j/out.json") << d.text();
    for (const std::string& p : d.added) EXPECT_EQ(p, "j/out.json") << d.text();
    EXPECT_EQ(w.read("S/sentinel.txt"), "sentinel\n");
    // What is left is the tree as recorded but for the files that grew.
    EXPECT_EQ(json({}, 2), (std::set<std::string>{r("mismatched", "file", n), r("mismatched", "dir", "sub/" + n),
                                                  r("mismatched", "file", "sub/" + n + "/inner")}));
}

// Every kind of byte a master token or a core path could not carry as it is,
// and the escape's own character.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileNames,
    testing::Values(NameCase{"colon", "evil:payload"}, NameCase{"question", "what?.txt"}, NameCase{"star", "star*.c"},
                    NameCase{"backslash", "back\\slash"}, NameCase{"quote", "quote\".txt"}, NameCase{"angles", "a<b>c"},
                    NameCase{"pipe", "pipe|x"}, NameCase{"tab", "tab\there"}, NameCase{"newline", "new\nline"},
                    NameCase{"cr", "cr\r"}, NameCase{"del", "del\x7f"}, NameCase{"blank", "a b"},
                    NameCase{"trailing_blank", "trail "}, NameCase{"shade_byte", "\xb0"},
                    NameCase{"end_marker", "DIRECTORYEND"}, NameCase{"end_marker_mixed", "DirectoryEnd"},
                    NameCase{"list_end", "<=="}, NameCase{"comment_like", "%2F%2Fx"}, NameCase{"percent", "100%"},
                    NameCase{"escape_like", "a%20b"}, NameCase{"invalid_utf8", "bad\xff\xfe"},
                    NameCase{"overlong_utf8", "\xc0\xaf"}, NameCase{"utf8", "caf\xc3\xa9 \xe6\x97\xa5"},
                    NameCase{"dash", "-rf"}, NameCase{"three_dots", "..."}, NameCase{"longest", std::string(255, 'n')}),
    [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.label); });

// Random names of any bytes the host holds, in random trees: each change a
// compare reports is the one made, named by its bytes, and option R removes
// the extras alone. TRAVO_NAME_SEEDS=N runs more seeds.
class RandomNames : public Names {
protected:
    std::string random_name(std::mt19937& rng) {
        static const std::string hostile = " \t\n\r\x7f\x01\xb0\xff\xc3\xa9%\\:*?\"<>|#![]~-.aAzZ";
        if (rng() % 40 == 0) return std::string(255, static_cast<char>('a' + rng() % 26));
        if (rng() % 40 == 0) return rng() % 2 ? "DIRECTORYEND" : "<==";
        std::string n;
        const size_t length = 1 + rng() % 12;
        while (n.size() < length) {
            const unsigned char c = rng() % 3 ? static_cast<unsigned char>(hostile[rng() % hostile.size()])
                                              : static_cast<unsigned char>(rng() % 256);
            if (c != 0 && c != '/') n += static_cast<char>(c);
        }
        return n == "." || n == ".." ? n + "x" : n;
    }
    // A name not yet in dir (a path below T, "" for T itself).
    std::string fresh(std::mt19937& rng, const std::string& dir) {
        for (;;) {
            std::string n = random_name(rng);
            if (!w.exists("T/" + join(dir, n))) return n;
        }
    }
    static std::string join(const std::string& dir, const std::string& name) {
        return dir.empty() ? name : dir + "/" + name;
    }
    static std::string case_swapped(std::string n) {
        for (char& c : n) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return n;
    }
};

TEST_F(RandomNames, RoundTripThroughCreateCompareAndRemoval) {
    const char* more = std::getenv("TRAVO_NAME_SEEDS");
    const unsigned seeds = more ? static_cast<unsigned>(std::atoi(more)) : 8;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fs::remove_all(T());
        w.mkdir("T");
        std::mt19937 rng(seed);
        std::vector<std::string> dirs = {""}, files;
        for (int i = 0; i < 3; ++i) {
            const std::string d = fresh(rng, "");
            w.mkdir("T/" + d);
            dirs.push_back(d);
        }
        for (const std::string& d : dirs)
            for (int i = 0; i < 5; ++i) {
                const std::string f = join(d, fresh(rng, d));
                w.write("T/" + f, "recorded\n");
                files.push_back(f);
            }
        for (auto& e : fs::recursive_directory_iterator(T())) set_time(e.path().string(), kRecorded);
        ASSERT_NO_FATAL_FAILURE(create({"--checksum"}));
        ASSERT_TRUE(age_master(w / "m/T.mst"));
        const std::string every = "--check=type,mode,owner,group,size,time,link,content";
        EXPECT_TRUE(json({every}, 0).empty());

        std::set<std::string> want, added;
        for (const std::string& f : files) {
            const std::string path = w / ("T/" + f);
            switch (rng() % 7) {
            case 0:
                w.write("T/" + f, "recorded, grown\n");
                want.insert(r("mismatched", "file", f));
                break;
            case 1:
                fs::remove(w / ("T/" + f));
                want.insert(r("missing", "file", f));
                break;
            case 2: {
                const size_t slash = f.rfind('/');
                const std::string dir = slash == std::string::npos ? "" : f.substr(0, slash);
                const std::string to = join(dir, case_swapped(f.substr(slash == std::string::npos ? 0 : slash + 1)));
                if (to == f || w.exists("T/" + to)) break;
                fs::rename(w / ("T/" + f), w / ("T/" + to));
                want.insert(r("missing", "file", f));
                want.insert(r("extra", "file", to));
                added.insert("T/" + to);
                break;
            }
            case 4:  // any other of the twelve permission bits
                fs::permissions(path, fs::perms((0644 ^ (1 + rng() % 07777)) & 07777), fs::perm_options::replace);
                want.insert(r("mismatched", "file", f));
                break;
            case 5: {  // a time moved by a few nanoseconds
                timespec ts[2] = {{kRecorded, 0}, {kRecorded, static_cast<long>(1 + rng() % 999)}};
                utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
                want.insert(r("mismatched", "file", f));
                break;
            }
            case 6:  // the same size, other bytes, the time put back
                w.write("T/" + f, "RECORDED\n");
                set_time(path, kRecorded);
                want.insert(r("mismatched", "file", f));
                break;
            default: break;
            }
        }
        for (const std::string& d : dirs) {
            const std::string f = join(d, fresh(rng, d));
            w.write("T/" + f, "extra\n");
            want.insert(r("extra", "file", f));
            added.insert("T/" + f);
        }
        EXPECT_EQ(json({"--no-dir-dates", every}, 2), want);

        const Inventory before = take_inventory(w.path());
        // --force: a seed may remove more than the guard lets a tree lose.
        std::set<std::string> removal = json({"--no-dir-dates", "--remove-extras", "--force", every}, 2);
        const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
        EXPECT_EQ(std::set<std::string>(d.removed.begin(), d.removed.end()), added) << d.text();
        for (const std::string& p : d.changed) EXPECT_EQ(p, "j/out.json") << d.text();
        EXPECT_TRUE(d.added.empty()) << d.text();
        for (const std::string& p : added)
            EXPECT_TRUE(removal.count(r("removed", "file", p.substr(2)))) << printable(p);
        EXPECT_EQ(w.read("S/sentinel.txt"), "sentinel\n");
        std::set<std::string> left;
        for (const std::string& rec : want)
            if (rec.rfind("extra ", 0) != 0) left.insert(rec);
        EXPECT_EQ(json({"--no-dir-dates", every}, left.empty() ? 0 : 2), left);
    }
}

// A path far past what one system call takes, a hostile name at its end.
TEST_F(Names, APathDeeperThanTheHostTakesInOneCallIsRecordedComparedAndRemoved) {
    DeepDir deep(T(), std::string(200, 'd'), 5000);
    ASSERT_GT(deep.path().size(), 5000u);
    ASSERT_EQ(mkdirat(deep.fd(), "last dir", 0755), 0);
    int last = openat(deep.fd(), "last dir", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(last, 0);
    auto put = [&](const char* name, const char* text) {
        int fd = openat(last, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
        close(fd);
    };
    put("new\nline", "a\n");
    create();
    ASSERT_TRUE(age_master(w / "m/T.mst"));
    put("new\nline", "a, grown\n");
    put("extra\tone", "x\n");
    std::string below = deep.path().substr(T().size() + 1) + "/last dir/";
    std::set<std::string> changes = json({"--no-dir-dates", "--remove-extras"}, 2);
    EXPECT_TRUE(changes.count(r("mismatched", "file", below + "new\nline"))) << testing::PrintToString(changes);
    EXPECT_TRUE(changes.count(r("removed", "file", below + "extra\tone"))) << testing::PrintToString(changes);
    EXPECT_NE(faccessat(last, "extra\tone", F_OK, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(faccessat(last, "new\nline", F_OK, AT_SYMLINK_NOFOLLOW), 0);
    close(last);
    EXPECT_EQ(w.read("S/sentinel.txt"), "sentinel\n");
}

// README and Readme are two entries; a change to one is never told of the
// other, and a rename that changes only case is a missing entry and an extra.
TEST_F(Names, NamesEqualButForCaseAreTwoNamesAndACaseOnlyRenameIsMissingAndExtra) {
    w.write("T/README", "upper\n");
    w.write("T/Readme", "mixed case\n");
    w.write("T/notes.txt", "notes\n");
    w.write("T/Src/main.c", "int main;\n");
    create();
    EXPECT_TRUE(json({}, 0).empty());
    fs::remove(w / "T/README");
    EXPECT_EQ(json({}, 2), (std::set<std::string>{r("missing", "file", "README")}));
    w.write("T/Readme", "mixed case, grown\n");
    EXPECT_EQ(json({"--no-dir-dates"}, 2),
              (std::set<std::string>{r("missing", "file", "README"), r("mismatched", "file", "Readme")}));
    fs::rename(w / "T/notes.txt", w / "T/NOTES.TXT");
    fs::rename(w / "T/Src", w / "T/src");
    EXPECT_EQ(json({"--no-dir-dates"}, 2),
              (std::set<std::string>{r("missing", "file", "README"), r("mismatched", "file", "Readme"),
                                     r("missing", "file", "notes.txt"), r("extra", "file", "NOTES.TXT"),
                                     r("missing", "dir", "Src"), r("missing", "file", "Src/main.c"),
                                     r("extra", "dir", "src"), r("extra", "file", "src/main.c")}));
}

TEST_F(Names, PatternsSelectWhatFindNameSelects) {
    for (const char* f : {"pkg-1.2.tar.gz",
                          "a.gz",
                          "A.GZ",
                          ".hidden.gz",
                          "x.tar",
                          "[ab].c",
                          "a.c",
                          "b.c",
                          "B.c",
                          "star*",
                          "q?",
                          "with blank.gz",
                          "back\\slash.gz",
                          "Build/in.c",
                          "build/in.c",
                          "deep/build/x.gz",
                          "deep/Makefile",
                          "caf\xc3\xa9.gz",
                          "tab\tname.c",
                          "\xb0",
                          "z"})
        w.write(std::string("T/") + f, "x");
    for (const char* p :
         {"*.tar.gz", "*.gz", "*.GZ", "build", "[ab].c", "\\[ab\\].c", "*", "?.c", "*[!c]", ".*", "star\\*",
          "[[:upper:]]*", "*\\\\*", "* *", "caf\xc3\xa9*", "caf?.gz", "?", "*\t*", "[a-b].*"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(recorded_files({"-i", p}), found({"-type", "f", "-name", p}));
        EXPECT_EQ(recorded_files({"-e", p}), found({"-type", "f", "!", "-name", p}));
        EXPECT_EQ(recorded_files({"-x", p}), found({"-type", "d", "-name", p, "-prune", "-o", "-type", "f"}));
    }
}

TEST_F(Names, ExcludeFromLeavesOutFilesAndDirectoriesOfEachPatternOfTheFile) {
    for (const char* f : {"keep.c", "drop.o", "drop me.tmp", "#hash", "build/in.c", "src/lib.o", "src/ok.c"})
        w.write(std::string("T/") + f, "x");
    w.write("m/patterns", "# objects and builds\n*.o\n\n   \nbuild\r\n* *\n\\#hash\n");
    EXPECT_EQ(recorded_files({"--exclude-from", "m/patterns"}),
              (std::set<std::string>{hex_of("keep.c"), hex_of("src/ok.c")}));
    // A pattern no name can match is refused with its line, nothing written.
    w.write("m/bad", "*.o\na/b\n");
    fs::remove(w / "m/T.mst");
    ExeResult r = travo({"create", "T", "-o", "m/T.mst", "--exclude-from", "m/bad"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--exclude-from file 'm/bad', line 2: pattern 'a/b' cannot be used"), std::string::npos)
        << r.err;
    EXPECT_FALSE(w.exists("m/T.mst"));
    r = travo({"create", "T", "-o", "m/T.mst", "--exclude-from", "m/none"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--exclude-from file 'm/none': No such file or directory"), std::string::npos) << r.err;
}

// Each path of the text report, handed to the shell as it stands, gives the
// name's bytes back; and no byte of the report is one a terminal takes for a
// control, in a single byte or in UTF-8, or one that is no character at all.
TEST_F(Names, TheReportsPathsReadBackInTheShellAndHoldNoTerminalControl) {
    const std::vector<std::string> names = {
        "\x9b"
        "2J",
        "\xc2\x9b"
        "31m",
        "a\xc2\x85"
        "b",
        "\x1b]0;x\x07",
        "bad\xff",
        "\xb0",
        "it's",
        "new\nline",
        "caf\xc3\xa9",
        "\xc2\xa0"};
    for (const std::string& n : names) w.write("T/" + n, "a\n");
    create();
    for (const std::string& n : names) w.write("T/" + n, "a, grown\n");
    ExeResult report = travo({"compare", "T", "-m", "m/T.mst", "--check=size"});
    ASSERT_EQ(report.status, 2) << report.err;
    std::set<std::string> read_back;
    std::istringstream text(report.out);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("mismatched ", 0) != 0) continue;
        const std::string path =
            line.substr(line.find(" '") != std::string::npos ? line.find(" '") + 1 : line.find(" $'") + 1);
        ExeResult shell = run_exe("/bin/bash", {"-c", "printf %s " + path}, {}, w.path(), scratch.path());
        EXPECT_EQ(shell.status, 0) << printable(line);
        read_back.insert(shell.out);
    }
    EXPECT_EQ(read_back, std::set<std::string>(names.begin(), names.end())) << printable(report.out);
    for (size_t i = 0; i < report.out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(report.out[i]);
        if (c < 0x80) {
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << i << ": " << printable(report.out);
            continue;
        }
        size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        ASSERT_NE(len, 0u) << i << ": " << printable(report.out);
        ASSERT_FALSE(c == 0xc2 && static_cast<unsigned char>(report.out[i + 1]) < 0xa0) << printable(report.out);
        i += len - 1;
    }
}

// A name in a master file of travo's form in a spelling its escape never
// writes (hand-edited, forged) would pair with no entry, or with another:
// the file is damaged, status 1, and nothing is removed. The diff reads it
// alike.
TEST_F(Names, ANameInASpellingTheEscapeNeverWritesMakesTheMasterFileDamaged) {
    const struct {
        const char *label, *name, *written, *forged;
    } cases[] = {
        {"needless_escape", "a", "\r\na ", "\r\n%61 "},
        {"lower_case_hex", "new\nline", "new%0Aline", "new%0aline"},
        {"bare_percent", "100%", "100%25", "100%"},
        {"escaped_nul", "zero", "\r\nzero ", "\r\n%00zero "},
        {"escaped_utf8", "caf\xc3\xa9", "caf\xc3\xa9", "caf%C3%A9"},
        {"escaped_slash", "ab", "\r\nab ", "\r\na%2Fb "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(T());
        w.mkdir("T");
        for (const char* f : {"k1", "k2", "k3", "k4", "k5"}) w.write(std::string("T/") + f, "kept\n");
        w.write(std::string("T/") + c.name, "named\n");
        create();
        std::string master = w.read("m/T.mst");
        const size_t at = master.find(c.written);
        ASSERT_NE(at, std::string::npos) << printable(master);
        w.write("m/T.mst", master.replace(at, strlen(c.written), c.forged));
        ASSERT_TRUE(age_master(w / "m/T.mst"));
        w.write("T/extra", "new\n");
        const Inventory before = take_inventory(w.path());
        ExeResult r = travo({"compare", "T", "-m", "m/T.mst", "--remove-extras"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find("is not a master file, or it is damaged"), std::string::npos) << r.err;
        const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
        EXPECT_TRUE(d.empty()) << d.text();
        ExeResult made = travo({"create", "T", "-o", "m/U.mst"});
        ASSERT_EQ(made.status, 0) << made.err;
        r = travo({"diff", "m/T.mst", "m/U.mst"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find("is not a master file, or it is damaged"), std::string::npos) << r.err;
        fs::remove(w / "m/U.mst");
    }
}

// A colon is part of a name: the master file "x:y.mst" inside the tree is
// the run's own file, never recorded, and its new copy is made beside it.
TEST_F(Names, AMasterFileWhoseNameHoldsAColonIsTheRunsOwnFile) {
    w.write("T/a.txt", "a\n");
    for (int i = 0; i < 2; ++i) {
        ExeResult r = travo({"create", "T", "-o", "T/x:y.mst"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(w.read("T/x:y.mst").find("x:y"), std::string::npos) << w.read("T/x:y.mst");
    ExeResult r = travo({"compare", "T", "-m", "T/x:y.mst", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(T())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "x:y.mst"}));
}

// travo-dos and travo-os2 refuse a master file of travo's form, even with
// option R, and remove nothing.
TEST_F(Names, TheFaithfulBuildsRefuseAMasterFileOfTravosForm) {
    w.write("T/a b.txt", "a\n");
    create();
    w.write("T/extra.txt", "new\n");
    const Inventory before = take_inventory(w.path());
    for (const char* exe : {TRAVO_DOS_EXE, TRAVO_OS2_EXE}) {
        SCOPED_TRACE(exe);
        ExeResult r =
            run_exe(exe, {"/SDTAWBR", "C:\\", "M:\\T.MST", "/N", "R"},
                    {{"TRAVO_DRIVES", "C=" + T() + ";M=" + (w / "m") + ";R=" + (w / "j")}}, w.path(), scratch.path());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("written by travo's linux form"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ERROR - Master file of another build."), std::string::npos) << r.err;
    }
    const InventoryDiff d = diff_inventories(before, take_inventory(w.path()));
    EXPECT_TRUE(d.empty()) << d.text();
}

}  // namespace
}  // namespace travo::test
