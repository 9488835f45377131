// travo held against mtree on the same tree and the same change: for each
// hostile name (as a file, a link or a FIFO, and as a directory) and each
// kind of change, the paths travo compare reports changed are the paths
// mtree -f reports for sizes, types and modification times, none left out;
// then option R removes the extras alone (an inventory of the tree and of a
// sentinel beside it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/executables.h"
#include "support/age_master.h"
#include "support/deep_dir.h"
#include "support/json_records.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

// Installed by scripts/install-deps.sh for the test set: never skipped.
constexpr const char* kMtree = "/usr/bin/mtree";
// After the aged master file, long before now; a touch moves one second
// on, within the two-second step of a faithful master file's time, which
// travo's own records to the nanosecond.
constexpr std::time_t kRecorded = kLongAgo + 86400;
constexpr std::time_t kTouched = kRecorded + 1;

enum class Change { Grow, Shrink, Touch, Remove, Add, Retype, Rename };
constexpr Change kChanges[] = {Change::Grow, Change::Shrink, Change::Touch, Change::Remove,
                               Change::Add,  Change::Retype, Change::Rename};
const char* change_name(Change c) {
    static const char* names[] = {"grow", "shrink", "touch", "remove", "add", "retype", "rename"};
    return names[static_cast<int>(c)];
}

struct NameCase {
    const char* label;
    std::string name;
    char kind = 'f';    // what the name is beside the directory of that name: file, link, FIFO
    bool twin = false;  // a name equal but for case stands beside it, untouched
    bool deep = false;  // below a path longer than the host takes in one call
};

struct Case {
    NameCase name;
    Change change;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name.label << "_" << change_name(c.change); }

std::string case_swapped(std::string n) {
    for (char& c : n) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return n;
}

std::string unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Changed paths, and of them those changed whole (gone, new, or of another
// type), whose insides the two tools tell differently: mtree names a new
// directory alone, travo each entry in it.
struct Changed {
    std::set<std::string> paths, whole;
    // Without what lies below a path changed whole.
    std::set<std::string> tops() const {
        std::set<std::string> out;
        for (const std::string& p : paths) {
            bool below = false;
            for (const std::string& w : whole)
                if (p.size() > w.size() && p.compare(0, w.size(), w) == 0 && p[w.size()] == '/') below = true;
            if (!below) out.insert(p);
        }
        return out;
    }
};

// What mtree -f says of each path a tree held before or after the change.
// It writes names as the host spells them, so a path is found by its own
// bytes at a line's start, never by splitting lines.
Changed mtree_changes(const std::string& out, const std::set<std::string>& candidates) {
    Changed c;
    const std::string text = "\n" + out;
    for (const std::string& p : candidates) {
        const bool extra = text.find("\nextra: " + p + "\n") != std::string::npos;
        const bool missing = text.find("\nmissing: ./" + p + "\n") != std::string::npos ||
                             text.find("\nmissing: " + p + "\n") != std::string::npos;
        bool type = false, changed = false;
        for (size_t at = text.find("\n" + p + ":"); at != std::string::npos; at = text.find("\n" + p + ":", at + 1)) {
            const size_t from = at + p.size() + 2;
            if (from < text.size() && text[from] != ' ' && text[from] != '\t' && text[from] != '\n') continue;
            changed = true;
            // Its facts: the rest of the line and the lines that begin with a tab.
            size_t end = from;
            while ((end = text.find('\n', end)) != std::string::npos && end + 1 < text.size() && text[end + 1] == '\t')
                ++end;
            if (text.substr(from, end - from).find("type (") != std::string::npos) type = true;
        }
        if (extra || missing || type) c.whole.insert(p);
        if (extra || missing || changed) c.paths.insert(p);
    }
    return c;
}

Changed travo_changes(const std::set<std::string>& records) {
    Changed c;
    for (const std::string& rec : records) {
        const size_t kind_end = rec.find(' '), type_end = rec.find(' ', kind_end + 1);
        const std::string kind = rec.substr(0, kind_end);
        const std::string path = unhex(rec.substr(type_end + 1));
        if (kind != "mismatched" && kind != "missing" && kind != "extra") continue;
        c.paths.insert(path);
        if (kind != "mismatched") c.whole.insert(path);
    }
    return c;
}

std::set<std::string> paths_of(const Inventory& inv) {
    std::set<std::string> out;
    for (const auto& [path, entry] : inv) out.insert(path);
    return out;
}

// w/T the tree, w/S a sentinel beside it, w/m the master files, w/j the
// JSON. Entries are made and changed relative to an open directory D, T
// itself or the deepest of a chain past what one call takes.
class AgainstMtree : public testing::TestWithParam<Case> {
protected:
    AgainstMtree() {
        w.mkdir("T");
        w.write("S/sentinel.txt", "sentinel\n");
        w.mkdir("m");
        w.mkdir("j");
        if (GetParam().name.deep) {
            deep = std::make_unique<DeepDir>(w / "T", std::string(200, 'd'), 4200);
            d = dup(deep->fd());
            below = deep->path().substr(w.path().size() + 3) + "/";  // past "/T/"
        } else {
            d = open((w / "T").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    ~AgainstMtree() override {
        if (d >= 0) close(d);
    }
    ExeResult run(const std::string& exe, const std::vector<std::string>& args) {
        return run_exe(exe, args, {}, w.path(), scratch.path());
    }
    std::set<std::string> json(const std::vector<std::string>& args, int& status) {
        std::vector<std::string> all = {"compare", "T", "-m", "m/T.mst", "-q", "--json", "j/out.json"};
        all.insert(all.end(), args.begin(), args.end());
        ExeResult r = run(TRAVO_LINUX_EXE, all);
        EXPECT_EQ(r.err, "");
        std::set<std::string> records = read_json_records(w / "j/out.json", w.path(), scratch.path(), status);
        EXPECT_EQ(status, r.status);
        return records;
    }

    // Below D: a file of `text`, a link to `text`, a FIFO, or a directory.
    void make(const std::string& rel, char kind, const std::string& text = "recorded\n") {
        switch (kind) {
        case 'l': ASSERT_EQ(symlinkat(text.c_str(), d, rel.c_str()), 0) << std::strerror(errno); break;
        case 'p': ASSERT_EQ(mkfifoat(d, rel.c_str(), 0644), 0) << std::strerror(errno); break;
        case 'd': ASSERT_EQ(mkdirat(d, rel.c_str(), 0755), 0) << std::strerror(errno); break;
        default: {
            const int fd = openat(d, rel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(fd);
        }
        }
    }
    void unmake(const std::string& rel, char kind) {
        ASSERT_EQ(unlinkat(d, rel.c_str(), kind == 'd' ? AT_REMOVEDIR : 0), 0) << std::strerror(errno);
    }
    void set_time(const std::string& rel, std::time_t when) {
        const timespec ts[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(d, rel.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
    }
    // A file's or a link's new size: a link is made again with a target of it.
    void resize(const std::string& rel, char kind, const std::string& text) {
        if (kind == 'p') return;  // a FIFO has no size to change
        if (kind == 'l') {
            ASSERT_NO_FATAL_FAILURE(unmake(rel, 'l'));
        }
        ASSERT_NO_FATAL_FAILURE(make(rel, kind, text));
    }

    TempDir w, scratch;
    std::unique_ptr<DeepDir> deep;
    int d = -1;
    std::string below;  // D's path below T, with its slash; "" for T
};

TEST_P(AgainstMtree, ReportsThePathsMtreeReportsAndRemovesTheExtrasAlone) {
    ASSERT_EQ(access(kMtree, X_OK), 0) << "mtree is missing: scripts/install-deps.sh test installs it";
    const NameCase& c = GetParam().name;
    const std::string n = c.name, dir = "sub/" + n;
    // The name as a file (or link, or FIFO) beside plain.txt, and as a
    // directory in sub holding a file.
    ASSERT_NO_FATAL_FAILURE(make(n, c.kind, c.kind == 'l' ? "plain.txt" : "recorded\n"));
    ASSERT_NO_FATAL_FAILURE(make("plain.txt", 'f'));
    ASSERT_NO_FATAL_FAILURE(make("sub", 'd'));
    ASSERT_NO_FATAL_FAILURE(make(dir, 'd'));
    ASSERT_NO_FATAL_FAILURE(make(dir + "/inner", 'f'));
    // Enough left alone that the guard lets a removal go on after any change.
    ASSERT_NO_FATAL_FAILURE(make("kept", 'd'));
    for (const char* f : {"kept/1", "kept/2", "kept/3", "kept/4"}) ASSERT_NO_FATAL_FAILURE(make(f, 'f'));
    const std::string twin = case_swapped(n);
    ASSERT_TRUE(!c.twin || twin != n);
    if (c.twin) {
        ASSERT_NO_FATAL_FAILURE(make(twin, 'f', "twin\n"));
    }
    for (const std::string& p :
         {n, std::string("plain.txt"), dir + "/inner", dir, std::string("sub"), std::string("kept"), c.twin ? twin : n})
        ASSERT_NO_FATAL_FAILURE(set_time(p, kRecorded));
    ASSERT_NO_FATAL_FAILURE(set_time(".", kRecorded));

    ExeResult made = run(TRAVO_LINUX_EXE, {"create", "T", "-o", "m/T.mst"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(made.err, "");  // no name left out
    // Made long ago: every extra below is newer, so option R may take it.
    ASSERT_TRUE(age_master(w / "m/T.mst"));
    ExeResult listed = run(kMtree, {"-c", "-k", "type,size,time", "-p", "T"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    w.write("m/T.mtree", listed.out);
    int status = -1;
    EXPECT_TRUE(json({}, status).empty());
    EXPECT_EQ(status, 0);
    ExeResult same = run(kMtree, {"-f", "m/T.mtree", "-p", "T"});
    EXPECT_EQ(same.status, 0) << printable(same.out);
    const Inventory recorded = take_inventory(w / "T");

    const char k = c.kind;
    // Renamed where the name has letters, only in case: mtree and travo
    // alike see one name gone and another come.
    const std::string renamed = c.twin || twin == n ? n + ".moved" : twin;
    switch (GetParam().change) {
    case Change::Grow:
        ASSERT_NO_FATAL_FAILURE(resize(n, k, "recorded, grown\n"));
        ASSERT_NO_FATAL_FAILURE(resize(dir + "/inner", 'f', "recorded, grown\n"));
        break;
    case Change::Shrink:
        ASSERT_NO_FATAL_FAILURE(resize(n, k, "r\n"));
        ASSERT_NO_FATAL_FAILURE(resize(dir + "/inner", 'f', "r\n"));
        break;
    case Change::Touch:
        for (const std::string& p : {n, dir, dir + "/inner"}) ASSERT_NO_FATAL_FAILURE(set_time(p, kTouched));
        break;
    case Change::Remove:
        ASSERT_NO_FATAL_FAILURE(unmake(n, k));
        ASSERT_NO_FATAL_FAILURE(unmake(dir + "/inner", 'f'));
        ASSERT_NO_FATAL_FAILURE(unmake(dir, 'd'));
        break;
    case Change::Add:
        ASSERT_NO_FATAL_FAILURE(make(dir + "/" + n, k, "plain.txt"));
        ASSERT_NO_FATAL_FAILURE(make("new", 'd'));
        ASSERT_NO_FATAL_FAILURE(make("new/" + n, 'd'));
        ASSERT_NO_FATAL_FAILURE(make("new/" + n + "/" + n, k, "plain.txt"));
        break;
    case Change::Retype:  // the one becomes a directory, the directory a file
        ASSERT_NO_FATAL_FAILURE(unmake(n, k));
        ASSERT_NO_FATAL_FAILURE(make(n, 'd'));
        ASSERT_NO_FATAL_FAILURE(make(n + "/inner", 'f'));
        ASSERT_NO_FATAL_FAILURE(unmake(dir + "/inner", 'f'));
        ASSERT_NO_FATAL_FAILURE(unmake(dir, 'd'));
        ASSERT_NO_FATAL_FAILURE(make(dir, 'f'));
        break;
    case Change::Rename:
        ASSERT_EQ(renameat(d, n.c_str(), d, renamed.c_str()), 0) << std::strerror(errno);
        ASSERT_EQ(renameat(d, dir.c_str(), d, ("sub/" + renamed).c_str()), 0) << std::strerror(errno);
        break;
    }
    const Inventory changed = take_inventory(w / "T");
    std::set<std::string> candidates = paths_of(recorded), now = paths_of(changed);
    candidates.insert(now.begin(), now.end());
    ExeResult mtree = run(kMtree, {"-f", "m/T.mtree", "-p", "T"});
    // The tree's root is no entry of a master file.
    const std::set<std::string> by_mtree = mtree_changes(mtree.out, candidates).tops();
    const std::set<std::string> records = json({}, status);
    const Changed by_travo = travo_changes(records);
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(by_mtree.empty()) << printable(mtree.out);
    EXPECT_EQ(by_travo.tops(), by_mtree) << "mtree said:\n" << printable(mtree.out);
    if (c.twin) {
        EXPECT_EQ(by_travo.paths.count(below + twin), 0u);
    }

    // Option R takes exactly the extras travo reported, and nothing else.
    std::set<std::string> extras;
    for (const std::string& rec : records)
        if (rec.rfind("extra ", 0) == 0) extras.insert("T/" + unhex(rec.substr(rec.rfind(' ') + 1)));
    const Inventory before = take_inventory(w.path());
    const std::set<std::string> removal = json({"--remove-extras"}, status);
    EXPECT_EQ(status, 2);
    const InventoryDiff gone = diff_inventories(before, take_inventory(w.path()));
    EXPECT_EQ(std::set<std::string>(gone.removed.begin(), gone.removed.end()), extras) << gone.text();
    for (const std::string& p : gone.changed) EXPECT_EQ(p, "j/out.json") << gone.text();
    EXPECT_TRUE(gone.added.empty()) << gone.text();
    EXPECT_EQ(w.read("S/sentinel.txt"), "sentinel\n");
    size_t removed = 0;
    for (const std::string& rec : removal) removed += rec.rfind("removed ", 0) == 0;
    EXPECT_EQ(removed, extras.size()) << testing::PrintToString(removal);
    for (const std::string& rec : json({}, status)) EXPECT_NE(rec.rfind("extra ", 0), 0u) << rec;
}

std::vector<Case> cases() {
    const NameCase names[] = {
        {"colon", "evil:payload"},
        {"question", "what?.txt"},
        {"star", "star*.c"},
        {"backslash", "back\\slash"},
        {"quote", "quote\".txt"},
        {"angles", "a<b>c"},
        {"pipe", "pipe|x"},
        {"tab", "tab\there"},
        {"newline", "new\nline"},
        {"shade_byte", "\xb0"},
        {"end_marker", "DIRECTORYEND"},
        {"end_marker_inside", "the DirectoryEnd x"},
        {"case_twins", "Readme", 'f', true},
        {"case_only_rename", "notes.txt"},
        {"beyond_path_max", "deep\nfile", 'f', false, true},
        {"link", "li:nk\\", 'l'},
        {"fifo", "fi\tfo", 'p'},
    };
    std::vector<Case> out;
    for (const NameCase& n : names)
        for (Change c : kChanges) out.push_back({n, c});
    return out;
}

INSTANTIATE_TEST_SUITE_P(NamesByChanges, AgainstMtree, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name.label) + "_" + change_name(i.param.change);
                         });

}  // namespace
}  // namespace travo::test
