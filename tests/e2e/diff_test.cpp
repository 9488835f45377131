// travo diff end to end: two master files made by create before and after
// each kind of change give the records, the report lines and the status of
// a compare of the changed tree with the earlier file, mirrored when
// swapped; nothing of the trees or the master files changes; damaged files,
// mixed forms and a tree's options are refused, naming what is wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "e2e/executables.h"
#include "support/json_records.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::test {
namespace {

namespace fs = std::filesystem;

// Checks diff by a second route: the tree T is recorded, changed and recorded again, and what diff
// says of the two files must equal what compare says of the tree on disk against the earlier one.
// T, the master files in m and the outputs in o share one directory, so an inventory of it shows
// what a run touched. The helpers make outputs comparable by sorting lines and dropping run lines,
// headers and the duration. Order matters: set the tree's times, record, change, record again, and
// leave T alone until the compare has run.
constexpr std::time_t kThen = 1600000000;  // long before any run

// Sets access and modification time alike, with no nanoseconds. AT_SYMLINK_NOFOLLOW makes a link
// take the time itself; without it the link's target would be changed, or nothing at all for a
// dangling link.
void set_time(const std::string& path, std::time_t when) {
    timespec ts[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// Every entry below root at one time, so that only a change makes one differ.
void age_tree(const std::string& root) {
    // The walk is finished before the first time is set, and root comes last on its own because
    // the iterator does not yield it.
    std::vector<std::string> all;
    for (auto& e : fs::recursive_directory_iterator(root)) all.push_back(e.path().string());
    for (const std::string& p : all) set_time(p, kThen);
    set_time(root, kThen);
}

// A newline at the end of the text gives no empty last line, an empty text gives no lines, and a
// '\r' stays on its line for the caller to remove.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A --json file's records, sorted, and its summary without the duration.
struct Json {
    // The lines between the first and the last, sorted so that two runs can be compared whatever
    // order they wrote them in.
    std::vector<std::string> records;
    std::string run, summary;
};
Json read_json(const std::string& text) {
    Json j;
    std::vector<std::string> lines = lines_of(text);
    // Without both a run line and a summary line all members stay empty, so two unreadable files
    // would compare equal; callers need a check of their own that records exist.
    if (lines.size() < 2) return j;
    j.run = lines.front();
    j.summary = lines.back();
    // Cuts from the comma before seconds up to the comma before status, so
    // ,"seconds":0.2,"status":2} becomes ,"status":2} and the status is still compared. This
    // relies on seconds standing before status.
    const size_t s = j.summary.find(",\"seconds\":"), e = j.summary.find(",\"status\":");
    if (s != std::string::npos && e != std::string::npos) j.summary.erase(s, e - s);
    j.records.assign(lines.begin() + 1, lines.end() - 1);
    std::sort(j.records.begin(), j.records.end());
    return j;
}

// The report's lines of records, changes and the summary, sorted: its
// header names the files compared, a compare's a tree, a diff's two files.
std::vector<std::string> report_body(const std::string& text) {
    std::vector<std::string> lines = lines_of(text), body;
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();  // the classic report's CR LF
    // rfind with position 0 looks at the start of the text only, so this is a prefix test that
    // picks the form of the report.
    if (text.rfind("# travo report ", 0) == 0) {
        // travo's report: its head is the lines of "# ".
        for (const std::string& l : lines)
            if (l.rfind("# ", 0) != 0) body.push_back(l);
    } else {
        // The classic header ends at the first blank line, which is found only because the '\r'
        // was taken off above. With no blank line the body is empty, which the tests catch by a
        // least number of lines.
        auto blank = std::find(lines.begin(), lines.end(), "");
        body.assign(blank == lines.end() ? lines.end() : blank + 1, lines.end());
    }
    std::sort(body.begin(), body.end());
    return body;
}

// A record of the files swapped: missing is extra and the reverse, and a
// mismatch's two sides change places.
std::string mirror(const std::string& r) {
    std::string out = r;
    // Looks at the start of the record only, so a path holding the same text is left alone. The
    // else keeps a kind just replaced from being turned back.
    auto swap_kind = [&](const std::string& a, const std::string& b) {
        if (out.rfind(a, 0) == 0)
            out.replace(0, a.size(), b);
        else if (out.rfind(b, 0) == 0)
            out.replace(0, b.size(), a);
    };
    // A mismatch starts with neither text and passes through unchanged; only its sides are
    // exchanged below.
    swap_kind("{\"kind\":\"missing\"", "{\"kind\":\"extra\"");
    // Searched after the kind was replaced, since missing and extra differ in length and would
    // shift both positions.
    const size_t m = out.find(",\"master\":"), a = out.find(",\"actual\":");
    if (m != std::string::npos && a != std::string::npos) {
        // What follows the two sides (the names of the properties that
        // differ) stays where it is.
        const size_t d = out.find(",\"differs\":", a);
        // With no differs member the second side runs up to the closing brace, the record's last
        // character, which must stay at the end.
        const size_t end = d == std::string::npos ? out.size() - 1 : d;
        // Both keys, ,"master": and ,"actual":, are 10 characters long, hence the 10 in each
        // offset. The master side must stand first for these lengths to hold.
        const std::string master = out.substr(m + 10, a - m - 10), actual = out.substr(a + 10, end - a - 10);
        return out.substr(0, m) + ",\"master\":" + actual + ",\"actual\":" + master + out.substr(end);
    }
    // A record with one side only, as for a missing or an extra entry, keeps its values and has
    // just the key renamed.
    if (m != std::string::npos)
        out.replace(m, 10, ",\"actual\":");
    else if (a != std::string::npos)
        out.replace(a, 10, ",\"master\":");
    return out;
}

// Names a master file's line cannot hold as they are, and a plain one.
const char* const kHostile[] = {"with blank",   "100%",         "back\\slash", "new\nline", "tab\there",
                                "DIRECTORYEND", "directoryend", "\xb0",        "bad\xff",   "caf\xc3\xa9",
                                "-dash",        "//",           "plain"};

class Diff : public testing::Test {
protected:
    // The tree every case starts from is kept in scratch and copied to T.
    Diff() {
        // Makes 20 entries below the root: a.txt, b.txt, sub, sub/c.txt, sub/deep, sub/deep/d.txt,
        // sub/ln and h are 8, and h holds 12 files, one for each hostile name but "//", which
        // cannot name a file. The unchanged case counts on this number.
        base.mkdir("sub/deep");
        base.mkdir("h");
        base.write("a.txt", "alpha\n");
        base.write("b.txt", "beta\n");
        base.write("sub/c.txt", "gamma\n");
        base.write("sub/deep/d.txt", "delta\n");
        // The target is relative, so the link in the copy T points at T's own c.txt and not back
        // into base.
        fs::create_symlink("c.txt", base / "sub/ln");
        for (const char* name : kHostile)
            if (std::string(name) != "//") base.write(std::string("h/") + name, name);
        w.mkdir("m");
        w.mkdir("o");
        // Lies beside the tree, so that the inventories of w would also show a write outside T, m
        // and o.
        w.write("S/keep.txt", "sentinel\n");
        fresh_tree();
    }
    // Undoes whatever the last case did. T is removed first because a copy over it would keep
    // added entries, links are copied as links, and the times are set last because copying gives
    // the new entries times of their own.
    void fresh_tree() {
        fs::remove_all(T());
        fs::copy(base.path(), T(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        age_tree(T());
    }
    std::string T() const { return w / "T"; }
    // Runs get w's path as well, and the damaged-file test names its master files relative to it.
    ExeResult travo(const std::vector<std::string>& args) {
        return run_exe(TRAVO_LINUX_EXE, args, {}, w.path(), scratch.path());
    }
    // Records T as it stands now. A failed assertion here ends this helper only, not the test that
    // called it.
    void create(const std::string& master) {
        ExeResult r = travo({"create", T(), "-o", w / master});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Only w is inventoried. The base tree and the scratch directory handed to run_exe are kept
    // apart from it, so they add nothing to the paths compared.
    TempDir w, scratch, base;
};

// Each case makes one kind of change and then holds four outputs of diff (records, summary,
// travo's report and the classic one) against those of compare. The swapped run has no compare to
// match, so its records are held against the mirrored ones.
TEST_F(Diff, GivesACompareOfTheChangedTreeWithTheEarlierFileAndTheMirrorSwapped) {
    const struct {
        const char* what;
        std::function<void(const std::string& t)> change;
    } cases[] = {
        {"file added", [](const std::string& t) { std::ofstream(t + "/sub/new.txt") << "n"; }},
        {"directory added",
         [](const std::string& t) {
             // Two levels at once, so that a whole added subtree has to be reported the way
             // compare reports it.
             fs::create_directories(t + "/nd/inner");
             std::ofstream(t + "/nd/inner/x") << "x";
         }},
        {"file removed", [](const std::string& t) { fs::remove(t + "/sub/c.txt"); }},
        {"directory removed", [](const std::string& t) { fs::remove_all(t + "/sub"); }},
        {"size changed, time kept",
         [](const std::string& t) {
             // Appending moves the file's time, which is then put back, so that the size alone
             // tells the two states apart.
             std::ofstream(t + "/a.txt", std::ios::app) << "more";
             set_time(t + "/a.txt", kThen);
         }},
        {"time changed", [](const std::string& t) { set_time(t + "/b.txt", kThen + 86400); }},
        {"mode changed", [](const std::string& t) { chmod((t + "/b.txt").c_str(), 0444); }},
        // What travo's own form records beyond the faithful builds' facts.
        {"permission bits changed alone", [](const std::string& t) { chmod((t + "/b.txt").c_str(), 0640); }},
        {"owner changed",
         [](const std::string& t) { EXPECT_EQ(lchown((t + "/b.txt").c_str(), 4321, 4321), 0) << "run as root"; }},
        {"link retargeted",
         [](const std::string& t) {
             // Removing and making an entry also moves the time of sub, so this case changes the
             // directory as well as the link.
             fs::remove(t + "/sub/ln");
             fs::create_symlink("other", t + "/sub/ln");
         }},
        {"directory's time changed", [](const std::string& t) { set_time(t + "/sub/deep", kThen + 7200); }},
        {"file renamed in case only", [](const std::string& t) { fs::rename(t + "/a.txt", t + "/A.txt"); }},
        {"directory renamed in case only", [](const std::string& t) { fs::rename(t + "/sub", t + "/SUB"); }},
        {"directory renamed", [](const std::string& t) { fs::rename(t + "/sub", t + "/moved"); }},
        {"file become a directory",
         [](const std::string& t) {
             // The name stays and only the type changes, so both master files hold an entry b.txt
             // of different kinds.
             fs::remove(t + "/b.txt");
             fs::create_directory(t + "/b.txt");
         }},
        {"names that need the escape added",
         [](const std::string& t) {
             // The added 2 leaves the blanks, percent signs and odd bytes in the names but makes
             // DIRECTORYEND2 of the end marker's word; the bare word is covered by h.
             fs::create_directory(t + "/more");
             for (const char* name : kHostile)
                 if (std::string(name) != "//") std::ofstream(t + "/more/" + name + "2") << name;
         }},
        {"names that need the escape removed",
         [](const std::string& t) {
             // The plain file is kept, so h is never empty and only the escaped names go.
             for (const char* name : kHostile)
                 if (std::string(name) != "plain" && std::string(name) != "//") fs::remove(t + "/h/" + name);
         }},
        {"names that need the escape changed",
         [](const std::string& t) {
             // Each file grows by one byte and gets a new time, so the escaped names have to be
             // matched between the two files and not just listed.
             for (const char* name : kHostile)
                 if (std::string(name) != "//") std::ofstream(t + "/h/" + name, std::ios::app) << "+";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_tree();
        // Emptied for each case, because the outputs of the case before would no longer count as
        // added below.
        fs::remove_all(w / "o");
        w.mkdir("o");
        create("m/old.mst");
        c.change(T());
        create("m/new.mst");
        // Taken after both master files exist and before the first diff, so every difference found
        // later is the work of the two diff runs.
        const Inventory before = take_inventory(w.path());
        ExeResult diff =
            travo({"diff", w / "m/old.mst", w / "m/new.mst", "--json", w / "o/d.json", "-r", w / "o/d.txt"});
        ExeResult swapped =
            travo({"diff", w / "m/new.mst", w / "m/old.mst", "--json", w / "o/s.json", "-r", w / "o/s.txt"});
        // A diff touches neither tree nor master file; only its report and JSON are new.
        InventoryDiff made = diff_inventories(before, take_inventory(w.path()));
        EXPECT_TRUE(made.changed.empty() && made.removed.empty()) << made.text();
        // The exact list also fails when an output is not written or when a temporary file is left
        // behind.
        EXPECT_EQ(made.added, (std::vector<std::string>{"o/d.json", "o/d.txt", "o/s.json", "o/s.txt"}));
        // T is still in the state that new.mst recorded, which is what makes this compare the
        // expected result. It runs after the inventory check because it writes into o as well.
        ExeResult compare =
            travo({"compare", T(), "-m", w / "m/old.mst", "--json", w / "o/c.json", "-r", w / "o/c.txt"});
        ASSERT_EQ(compare.status, 2) << compare.err;
        EXPECT_EQ(diff.status, 2) << diff.err;
        EXPECT_EQ(swapped.status, 2) << swapped.err;
        // Notes, the time-zone hint among them, as the compare's.
        EXPECT_EQ(diff.err, compare.err);
        const Json d = read_json(w.read("o/d.json")), s = read_json(w.read("o/s.json")),
                   cj = read_json(w.read("o/c.json"));
        // Two empty lists would be equal, so the equality below proves something only when there
        // are records.
        ASSERT_FALSE(d.records.empty());
        EXPECT_EQ(d.records, cj.records);
        EXPECT_EQ(d.summary, cj.summary);
        std::vector<std::string> mirrored;
        for (const std::string& r : d.records) mirrored.push_back(mirror(r));
        // Sorted again, since the kind stands at the start of a record and mirroring it changes
        // the order.
        std::sort(mirrored.begin(), mirrored.end());
        EXPECT_EQ(s.records, mirrored);
        // A least size keeps two empty bodies from passing as equal.
        EXPECT_GE(report_body(w.read("o/d.txt")).size(), 2u);  // a change and the summary
        EXPECT_EQ(report_body(w.read("o/d.txt")), report_body(w.read("o/c.txt")));
        // The classic report alike.
        travo({"diff", w / "m/old.mst", w / "m/new.mst", "--format", "classic", "-r", w / "o/dc.txt"});
        travo({"compare", T(), "-m", w / "m/old.mst", "--format", "classic", "-r", w / "o/cc.txt"});
        EXPECT_GE(report_body(w.read("o/dc.txt")).size(), 4u);
        EXPECT_EQ(report_body(w.read("o/dc.txt")), report_body(w.read("o/cc.txt")));
        // The run line names both files, and the file reads as JSON Lines.
        EXPECT_NE(d.run.find("\"new_master\":\"" + w / "m/new.mst" + "\""), std::string::npos) << d.run;
        // Preset to a value no run here ends with, so the 2 expected below must have come from the
        // reader.
        int status = -1;
        read_json_records(w / "o/d.json", w.path(), scratch.path(), status);
        EXPECT_EQ(status, 2);
    }
}

// The expected result is again taken from compare, so trees and changes can be drawn freely
// without working out by hand what should be reported.
TEST_F(Diff, OfRandomPairsAgreesWithTheCompare) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A generator for each seed lets a failing round be repeated from the number in the trace.
        // The later picks are indexes into the host's listing order, so that order has a part in
        // them too.
        std::mt19937 rng(seed);
        fs::remove_all(T());
        // Eight stems with a digit from 0 to 2 give 24 names, few enough that repeats occur.
        const char* stems[] = {"a", "B", "c d", "e%", "F.txt", "g\xb0", "h\\i", "J"};
        // A std::function, because the lambda has to call itself by name for nested directories.
        std::function<void(const std::string&, int)> fill = [&](const std::string& dir, int depth) {
            fs::create_directories(dir);
            // One to five tries for each directory. The first always succeeds, as the directory is
            // new, so the tree is never empty.
            for (int i = 0, n = 1 + static_cast<int>(rng() % 5); i < n; ++i) {
                const std::string path = dir + "/" + stems[rng() % std::size(stems)] + std::to_string(rng() % 3);
                // A repeated name is skipped, so a directory may hold fewer entries than were
                // tried.
                if (fs::exists(path)) continue;
                // Only depths 0 and 1 may nest, which bounds the recursion: with T at depth 0, the
                // deepest directories are two levels below it.
                if (depth < 2 && rng() % 3 == 0)
                    fill(path, depth + 1);
                else
                    std::ofstream(path) << std::string(rng() % 40, 'x');
            }
        };
        fill(T(), 0);
        age_tree(T());
        create("m/old.mst");
        std::vector<std::string> all;
        for (auto& e : fs::recursive_directory_iterator(T())) all.push_back(e.path().string());
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
            // The list holds at least one path, so the remainder is never taken by zero.
            const std::string p = all[rng() % all.size()];
            // The list was made before any change, so a path may have gone with a directory
            // removed in an earlier round.
            if (!fs::exists(p)) continue;
            // Appending to a directory and adding below a file do nothing, so a seed can leave the
            // tree unchanged. That is why the status is held against compare's and not against 2.
            switch (rng() % 4) {
            case 0: fs::remove_all(p); break;
            case 1:
                if (fs::is_regular_file(p)) std::ofstream(p, std::ios::app) << "y";
                break;
            // One to five whole hours after the common time, so the new time always differs from
            // the recorded one.
            case 2: set_time(p, kThen + 3600 * static_cast<std::time_t>(1 + rng() % 5)); break;
            case 3:
                if (fs::is_directory(p)) std::ofstream(p + "/added") << "z";
                break;
            }
        }
        create("m/new.mst");
        ExeResult diff = travo({"diff", w / "m/old.mst", w / "m/new.mst", "--json", w / "o/d.json", "-q"});
        ExeResult compare = travo({"compare", T(), "-m", w / "m/old.mst", "--json", w / "o/c.json", "-q"});
        EXPECT_EQ(diff.status, compare.status) << diff.err;
        EXPECT_EQ(diff.out, "");
        const Json d = read_json(w.read("o/d.json")), c = read_json(w.read("o/c.json"));
        EXPECT_EQ(d.records, c.records);
        EXPECT_EQ(d.summary, c.summary);
    }
}

TEST_F(Diff, UnchangedFindsNothingAndEndsWithZero) {
    create("m/old.mst");
    create("m/new.mst");
    ExeResult r = travo({"diff", w / "m/old.mst", w / "m/new.mst"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The leading newline ties the text to the start of a line, and the match stops before the
    // rest of the line. The 20 items are the fixture's 8 entries and the 12 files in h.
    EXPECT_NE(r.out.find("\nsummary items=20 matches=20 mismatched=0 missing=0 extra=0 "), std::string::npos) << r.out;
}

TEST_F(Diff, ADamagedFileIsNamedAndNothingIsWritten) {
    create("m/old.mst");
    w.write("T/new.txt", "n");
    create("m/new.mst");
    // The damaged texts are all cut from this one good file, so each differs from a readable
    // master file in a single way.
    const std::string whole = w.read("m/new.mst");
    // Counted from here, a.txt takes offsets 0 to 4 and one separator offset 5, so offset 6 is the
    // first character of the value behind the name.
    const size_t last_entry = whole.rfind("a.txt");
    const struct {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"cut short in a line", whole.substr(0, whole.size() / 2), "is not a master file, or it is damaged"},
        {"cut before the root's end", whole.substr(0, whole.rfind("DIRECTORYEND")),
         "is damaged: its listings end too early"},
        {"a value that is no number", std::string(whole).replace(last_entry + 6, 1, "x"),
         "is not a master file, or it is damaged"},
        {"no form line", std::string(whole).erase(whole.find("//travo-form"), 20),
         "is damaged: a master file of travo's that has lost its form line"},
        {"empty", "", "is not a master file, or it is damaged"},
    };
    // Every text is tried in both places, 5 texts by 2 places, since either argument may be the
    // bad one.
    for (const auto& c : cases)
        for (const char* damaged : {"old", "new"}) {
            SCOPED_TRACE(std::string(c.what) + " " + damaged);
            // The round before left one of the two files damaged, so both are made anew.
            fs::remove(w / "m/old.mst");
            fs::remove(w / "m/new.mst");
            create("m/old.mst");
            create("m/new.mst");
            w.write(std::string("m/") + damaged + ".mst", c.text);
            const Inventory before = take_inventory(w.path());
            // The master files are named relative to w here, so the message can be matched with
            // the name exactly as it was typed.
            ExeResult r = travo({"diff", "m/old.mst", "m/new.mst", "--json", w / "o/d.json", "-r", w / "o/d.txt"});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("'m/" + std::string(damaged) + ".mst' " + c.says), std::string::npos) << r.err;
            // The intact file must not be named, or the user could not tell which of the two to
            // replace.
            const std::string other = std::string("m/") + (damaged == std::string("old") ? "new" : "old") + ".mst";
            EXPECT_EQ(r.err.find(other), std::string::npos) << r.err;
            InventoryDiff changed = diff_inventories(before, take_inventory(w.path()));
            EXPECT_TRUE(changed.removed.empty());
            for (const std::string& path : changed.changed) EXPECT_EQ(path.rfind("o/", 0), 0u) << path;
        }
}

TEST_F(Diff, RefusesWhatADiffCannotDo) {
    create("m/old.mst");
    create("m/new.mst");
    const std::string old_master = w / "m/old.mst", new_master = w / "m/new.mst";
    const struct {
        // The whole command line, so that a case can also have too few or too many files.
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"diff", old_master}, "diff compares two master files"},
        {{"diff", old_master, new_master, new_master}, "diff compares two master files"},
        {{"diff", old_master, new_master, "--remove-extras"}, "diff has no option --remove-extras"},
        {{"diff", old_master, new_master, "-m", old_master}, "diff has no option -m"},
        {{"diff", old_master, new_master, "--threads", "2"}, "diff has no option --threads"},
        {{"diff", old_master, "-"}, "'-' is not allowed"},
        {{"diff", old_master, w / "m/none.mst"}, "No such file or directory"},
        {{"diff", old_master, w / "m"}, "is a directory"},
        {{"diff", old_master, "/dev/null"}, "is not a regular file"},
        {{"diff", old_master, new_master, "-r", new_master}, "is the master file"},
        {{"diff", old_master, new_master, "--json", old_master}, "is the master file"},
    };
    // One inventory spans all the refusals. It matters most for the cases that give a master file
    // as the output, which must still have its old content.
    const Inventory before = take_inventory(w.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        ExeResult r = travo(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(take_inventory(w.path()), before);
}

// The files here are made by the OS/2 executable, so they carry no form line and diff has to
// settle on the rules to read them by.
TEST_F(Diff, ReadsTwoFaithfulFilesUnderTheirRulesAndRefusesAPairOfTwoForms) {
    w.mkdir("r");
    // Gives the drive letters used below their host directories: C is the tree and M is where the
    // master files go, so M:\OLD.MST is m/OLD.MST under w.
    const std::string drives = "C=" + T() + ";M=" + (w / "m") + ";R=" + (w / "r") + "|RAMKO";
    auto os2 = [&](const std::string& master) {
        ExeResult r =
            run_exe(TRAVO_OS2_EXE, {"/MX", "C:\\", "M:\\" + master}, {{"TRAVO_DRIVES", drives}}, T(), scratch.path());
        // Making a master file ends with 3 in this executable, where travo's create ends with 0.
        ASSERT_EQ(r.status, 3) << r.err;
    };
    os2("OLD.MST");
    w.write("T/added.txt", "n");
    os2("NEW.MST");
    ExeResult both = travo({"diff", w / "m/OLD.MST", w / "m/NEW.MST", "-q", "--json", w / "o/d.json"});
    EXPECT_EQ(both.status, 2) << both.err;
    const Json d = read_json(w.read("o/d.json"));
    // Writing added.txt moved the time of the root too, yet one record is expected: the root
    // itself is not reported.
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_NE(d.records[0].find("\"kind\":\"extra\",\"type\":\"file\",\"path\":\"added.txt\""), std::string::npos);
    // Run again without -q, because the whole of the error output is compared and must hold this
    // one note and nothing else.
    ExeResult told = travo({"diff", w / "m/OLD.MST", w / "m/NEW.MST"});
    EXPECT_EQ(told.err, "travo: master files '" + (w / "m/OLD.MST") + "' and '" + (w / "m/NEW.MST") +
                            "' have no form line: read as travo-os2 reads them (OS/2 names, case ignored)\n");
    // Written by travo itself and so of its own form, which makes the pair below mixed.
    create("m/travo.mst");
    ExeResult mixed = travo({"diff", w / "m/OLD.MST", w / "m/travo.mst"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("master files of two forms"), std::string::npos) << mixed.err;
}

}  // namespace
}  // namespace travo::test
