// A diff of two master files on the platform double: the records, counts and
// status of a compare of the later tree with the earlier master file, for
// random trees changed at random (listing orders included), mirrored when
// the files are swapped; and a damaged or cut file ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <random>

#include "base/text_format.h"
#include "compare/records.h"
#include "platform/ascii.h"
#include "run/entry.h"
#include "support/compare_fixture.h"

namespace travo::test {
namespace {


// Gives size/date/time/mode without blanks, which mirrored() needs to split a line from its right
// end. Size 1, date 10190, time 120000 and mode 0x20 become "1/010190/120000/20". A side that has
// no facts is "-", so each line still has both fields.
std::string facts_text(const EntryFacts* f) {
    if (!f) return "-";
    return format_text("%" PRId64 "/%06" PRId32 "/%06" PRId32 "/%02X", f->size, f->date, f->time, f->mode);
}

// Each name is a single word, because mirrored() takes the kind up to the first blank and looks
// for "missing" and "extra" by these spellings.
const char* kind_text(RecordKind k) {
    switch (k) {
    case RecordKind::Mismatched: return "mismatched";
    case RecordKind::Missing: return "missing";
    case RecordKind::Extra: return "extra";
    case RecordKind::Unreadable: return "unreadable";
    default: return "other";
    }
}

// Turns each record into text of the form "kind file|dir path master actual" while the call lasts,
// so no pointer to the facts is kept after it.
struct Sink : RecordSink {
    std::vector<std::string> lines;
    void record(const Record& r) override {
        lines.push_back(std::string(kind_text(r.kind)) + (r.directory ? " dir " : " file ") + std::string(r.path) +
                        " " + facts_text(r.master) + " " + facts_text(r.actual));
    }
};

// What one run produced, in a form that can be compared with another run. The records are sorted
// because a compare and a diff may meet the same entries in a different order.
struct Outcome {
    int status = -1;
    std::vector<std::string> records;  // sorted
    Count items = 0, matches = 0, miscompares = 0, missing = 0, extras = 0;
    std::vector<std::string> failures;
};

// One platform kept through several runs: the tree is C:\T, and the master files go to D:, outside
// the tree. Each run gets a new RunState, so only the files and the platform's logs carry over.
struct World {
    explicit World(const FormTraits& t) : p(t) {
        p.add_drive('D');
        p.add_drive('E', std::string("RAMKO"));
        p.add_dir("C:\\T");
    }
    // Writes a master file of the tree as it is now. The tests expect status 3 for success.
    int create(const std::string& master) {
        RunState rs;
        return run_travo(p, rs, {"/MX", "C:\\T", master});
    }
    template <class Run>
    Outcome outcome(Run run) {
        RunState rs;
        Sink sink;
        rs.asked.records = &sink;
        // The platform outlives the run, so failures of an earlier run would otherwise be counted
        // with this one.
        p.failures.clear();
        Outcome o;
        o.status = run(rs);
        o.records = sink.lines;
        std::sort(o.records.begin(), o.records.end());
        o.items = rs.counts.items, o.matches = rs.counts.matches, o.miscompares = rs.counts.miscompares,
        o.missing = rs.counts.missing, o.extras = rs.counts.extras;
        o.failures = p.failures;
        return o;
    }
    // The report goes to C:\OUT.TXT, outside C:\T, and the options hold no R, so a compare leaves
    // the tree as it was for the runs after it.
    Outcome compare(const std::string& master, const std::string& options = "/SDTAWB") {
        return outcome([&](RunState& rs) { return run_travo(p, rs, {options, "C:\\T", master, "C:\\OUT.TXT"}); });
    }
    // Works from the two master files; the tests with lists written by hand have no such entries
    // under C:\T. The root ends in a backslash, as in the end markers of the lists.
    Outcome diff(const std::string& before, const std::string& after, OptionFlags options = OPT_COMPARE_DEFAULTS) {
        return outcome([&](RunState& rs) {
            DiffPlan plan;
            plan.old_master = before;
            plan.new_master = after;
            plan.output = "C:\\DIFF.TXT";
            plan.root = "C:\\T\\";
            plan.options = options;
            return travo_diff(rs, p, plan);
        });
    }
    FakePlatform p;
};

// The records of the files swapped: what was missing is extra, and each
// mismatch's two sides change places.
std::vector<std::string> mirrored(const std::vector<std::string>& records, bool fold) {
    std::vector<std::string> out;
    for (std::string r : records) {
        const size_t kind_end = r.find(' ');
        std::string kind = r.substr(0, kind_end);
        const size_t a = r.rfind(' '), m = r.rfind(' ', a - 1);
        const std::string master = r.substr(m + 1, a - m - 1), actual = r.substr(a + 1);
        // Kinds other than missing and extra keep their name; only their facts change places.
        kind = kind == "missing" ? "extra" : kind == "extra" ? "missing" : kind;
        out.push_back(kind + r.substr(kind_end, m - kind_end) + " " + actual + " " + master);
    }
    if (fold)
        for (std::string& r : out) make_upper(r);
    // Sorting comes last, because new kinds and upper case both change the order of the lines.
    std::sort(out.begin(), out.end());
    return out;
}

// Puts both sides of a comparison into upper case where the two files may spell a path
// differently. The lines are sorted again, as their order was that of the original spelling.
std::vector<std::string> folded(std::vector<std::string> records) {
    for (std::string& r : records) make_upper(r);
    std::sort(records.begin(), records.end());
    return records;
}

// A random tree below C:\T, and random changes to it.
class Random {
public:
    // With twins, names that differ only in case may stand side by side in a directory; without,
    // they count as the same name.
    Random(World& w, unsigned seed, bool twins) : w_(w), rng_(seed), twins_(twins) {}
    // Adds none to five entries. Together with add() it goes down the tree until the depth reaches
    // 3.
    void fill(const std::string& dir, int depth) {
        const int n = static_cast<int>(rng_() % 6);
        for (int i = 0; i < n; ++i) add(dir, depth);
    }
    void add(const std::string& dir, int depth) {
        const std::string name = fresh_name(dir);
        // About one entry in three is a directory while the depth is below 3. From there on only
        // files are made, which ends the recursion.
        if (depth < 3 && rng_() % 3 == 0) {
            w_.p.add_dir(dir + "\\" + name);
            fill(dir + "\\" + name, depth + 1);
        } else {
            // Sizes run from 0 to 49, so empty files occur too. Days stop at 28, which makes each
            // date valid in any month.
            FakeNode& f = w_.p.add_file(dir + "\\" + name, std::string(rng_() % 50, 'x'));
            f.date =
                static_cast<uint16_t>(dos_date(1990 + static_cast<int>(rng_() % 30), 1 + static_cast<int>(rng_() % 12),
                                               1 + static_cast<int>(rng_() % 28)));
        }
    }
    // Changes of every kind a tree sees between two snapshots.
    void change(int count) {
        // A round may do nothing, for instance when it draws a new size for a directory, so count
        // is the upper limit of the changes.
        for (int i = 0; i < count; ++i) {
            // The list is collected anew each round, because the round before may have destroyed
            // nodes or added some. It includes C:\T itself and so is never empty.
            std::vector<FakeNode*> all;
            collect(w_.p.find("C:\\T"), all);
            FakeNode* n = all[rng_() % all.size()];
            const std::string path = path_of(n);
            switch (rng_() % 8) {
            case 0:
                // The depth starts again at 1 wherever the directory lies, so a changed tree can
                // be deeper than a filled one.
                if (n->dir) add(path, 1);
                break;
            case 1:
                // Only C:\T has a parent without a parent of its own, the drive's root. The test
                // keeps it from being erased, and the same test guards the rename and the change
                // into a directory below. Erasing frees the node with all that lies under it, so n
                // must not be used afterwards.
                if (n->parent && n->parent->parent)
                    std::erase_if(n->parent->children, [&](const auto& c) { return c.get() == n; });
                break;
            case 2:
                // The size is a field of its own, so it can grow by 1 to 9 without touching the
                // content.
                if (!n->dir) n->size += 1 + static_cast<int64_t>(rng_() % 9);
                break;
            case 3: n->date = static_cast<uint16_t>(n->date + 1); break;
            // A flip, so a second draw of the same node undoes the first and may leave no
            // difference.
            case 4: n->attrib ^= ATTR_READONLY; break;
            case 5:
                // Only the order of the entries changes, which both runs have to see through when
                // they pair names.
                if (n->dir) std::shuffle(n->children.begin(), n->children.end(), rng_);
                break;
            case 6:
                // A rename, to a new name or to the same one in another case.
                if (n->parent && n->parent->parent) {
                    std::string name = n->name;
                    for (char& c : name) c = static_cast<char>(c ^ 0x20);
                    n->name = rng_() % 2 && twins_ ? name : fresh_name(path_of(n->parent));
                }
                break;
            case 7:
                if (!n->dir && n->parent && n->parent->parent) {
                    // The same name, now a directory.
                    n->dir = true;
                    n->attrib = ATTR_DIRECTORY;
                    n->size = 0;
                }
                break;
            }
        }
    }

private:
    // Draws until a name is free. There are 8 stems with 4 digits, 32 names even when case is
    // ignored, while a directory gets at most five entries from fill() and one for each of at most
    // five changes, so the loop finds one.
    std::string fresh_name(const std::string& dir) {
        static const char* const stems[] = {"A", "B", "C", "DOC", "SRC", "LIB", "X", "Y"};
        for (;;) {
            std::string name = stems[rng_() % std::size(stems)] + std::to_string(rng_() % 4);
            // Flips the case of the first letter: "DOC2" becomes "dOC2". Each stem starts with a
            // letter, so the result is still a plain name.
            if (twins_ && rng_() % 2) name[0] = static_cast<char>(name[0] ^ 0x20);
            bool taken = false;
            for (const std::string& other : w_.p.names(dir)) taken |= twins_ ? other == name : equal_fold(other, name);
            if (!taken) return name;
        }
    }
    // Lists n before its children, so the starting node is in the list too.
    static void collect(FakeNode* n, std::vector<FakeNode*>& out) {
        out.push_back(n);
        for (auto& c : n->children) collect(c.get(), out);
    }
    // Builds the path from the right while climbing and stops at C:\T, whose parent is the drive's
    // root. DOC1 in SRC2 gives "\DOC1", then "\SRC2\DOC1", then "C:\T\SRC2\DOC1"; C:\T itself
    // gives "C:\T".
    static std::string path_of(const FakeNode* n) {
        std::string p;
        for (; n->parent && n->parent->parent; n = n->parent) p = "\\" + n->name + p;
        return "C:\\T" + p;
    }
    World& w_;
    std::mt19937 rng_;
    bool twins_;
};

TEST(Diff, GivesTheRecordsOfACompareOfTheLaterTreeAndTheirMirrorWhenSwapped) {
    for (const FormTraits* form : {&os2_traits(), &keeps_case()}) {
        const bool twins = form == &keeps_case();
        for (unsigned seed = 1; seed <= 150; ++seed) {
            // Names the form and seed of a failing round, so that it can be run alone.
            SCOPED_TRACE(std::string(form->tag) + " seed " + std::to_string(seed));
            World w(*form);
            Random r(w, seed, twins);
            r.fill("C:\\T", 0);
            ASSERT_EQ(w.create("D:\\OLD.MST"), 3);
            // One to five changes: seed 4 gives 5, seed 5 gives 1.
            r.change(1 + static_cast<int>(seed % 5));
            ASSERT_EQ(w.create("D:\\NEW.MST"), 3);
            // The compare reads the tree itself, so it must still be the tree that NEW.MST
            // recorded; nothing may change it between the two steps.
            const Outcome compare = w.compare("D:\\OLD.MST");
            const Outcome diff = w.diff("D:\\OLD.MST", "D:\\NEW.MST");
            ASSERT_EQ(diff.status, compare.status) << testing::PrintToString(diff.failures);
            EXPECT_EQ(diff.records, compare.records);
            // The counts are compared as well as the records, since items and matches do not show
            // in the record list.
            EXPECT_EQ(std::vector<Count>({diff.items, diff.matches, diff.miscompares, diff.missing, diff.extras}),
                      std::vector<Count>(
                          {compare.items, compare.matches, compare.miscompares, compare.missing, compare.extras}));
            const Outcome swapped = w.diff("D:\\NEW.MST", "D:\\OLD.MST");
            EXPECT_EQ(swapped.status, compare.status);
            // Paired but for case, the two files spell a path each its own way.
            if (twins)
                EXPECT_EQ(swapped.records, mirrored(diff.records, false));
            else
                EXPECT_EQ(folded(swapped.records), mirrored(diff.records, true));
        }
    }
}

TEST(Diff, ChecksOnlyThePropertiesAskedFor) {
    World w(keeps_case());
    w.p.add_file("C:\\T\\F", "abc");
    w.p.add_dir("C:\\T\\D");
    ASSERT_EQ(w.create("D:\\OLD.MST"), 3);
    // Two changes of different kinds: the file differs only in size (3, then 9) and the directory
    // only in date. Each set of options below can therefore see both, one or neither.
    w.p.find("C:\\T\\F")->size = 9;
    w.p.find("C:\\T\\D")->date = static_cast<uint16_t>(dos_date(2001, 2, 3));
    ASSERT_EQ(w.create("D:\\NEW.MST"), 3);
    // Each row gives the same checks twice, as flags for the diff and as letters for the compare,
    // and they must agree for the records to be equal. With E the directory's date no longer
    // counts, which leaves the file's size as the one change.
    const struct {
        OptionFlags options;
        const char* compare_letters;
        Count changes;
    } cases[] = {
        {OPT_COMPARE_DEFAULTS, "/SDTAWB", 2},
        {OPT_SIZE | OPT_NO_DOTS, "/SWB", 1},
        {OPT_DATE | OPT_NO_DOTS, "/DWB", 1},
        {OPT_COMPARE_DEFAULTS | OPT_EXCLUDE_DS, "/SDTAWEB", 1},
        {OPT_TIME | OPT_MODE | OPT_NO_DOTS, "/TAWB", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compare_letters);
        const Outcome diff = w.diff("D:\\OLD.MST", "D:\\NEW.MST", c.options);
        const Outcome compare = w.compare("D:\\OLD.MST", c.compare_letters);
        EXPECT_EQ(diff.miscompares, c.changes);
        EXPECT_EQ(diff.records, compare.records);
        // Differences in properties that were not asked for leave the status at 0.
        EXPECT_EQ(diff.status, c.changes ? 2 : 0);
    }
}

// A master file by hand: the form line of the test form, then the listings.
std::string by_hand(const std::string& listings) { return "!SUBTREE!\n//travo-form test\n" + listings; }

TEST(Diff, PairsADirectoryListedInAnotherOrderWithWhatLiesBelowIt) {
    World w(keeps_case());
    // A directory's entry is followed at once by its whole listing up to its end marker, and then
    // the parent's entries go on. Each block can thus be moved as one piece.
    const std::string a = dir_entry("a") + entry("f", 1, 10190, 120000, 0x20) + end_of("C:\\T\\a\\");
    const std::string b = dir_entry("b") + entry("g", 2, 10190, 120000, 0x20) + end_of("C:\\T\\b\\");
    const std::string b_changed = dir_entry("b") + entry("g", 3, 10190, 120000, 0x20) + end_of("C:\\T\\b\\");
    // The order is a, b, z here and z, b, a in the later file, with only the size of g changed
    // from 2 to 3. Pairing by position would report the moved entries as missing or extra.
    w.p.add_file("D:\\OLD.MST", crlf(by_hand(a + b + entry("z", 0, 10190, 120000, 0x20) + end_of("C:\\T\\"))));
    w.p.add_file("D:\\NEW.MST", crlf(by_hand(entry("z", 0, 10190, 120000, 0x20) + b_changed + a + end_of("C:\\T\\"))));
    const Outcome diff = w.diff("D:\\OLD.MST", "D:\\NEW.MST");
    EXPECT_EQ(diff.status, 2) << testing::PrintToString(diff.failures);
    EXPECT_EQ(diff.records,
              std::vector<std::string>({"mismatched file C:\\T\\b\\g 2/010190/120000/20 3/010190/120000/20"}));
    // The five items are a, f, b, g and z, each counted once although its place differs.
    EXPECT_EQ(diff.items, 5);
}

TEST(Diff, ALeftOutListingIsUncheckedBeforeAndMissingAfter) {
    World w(keeps_case());
    // The marker line stands for a listing that could not be read, so that the empty directory is
    // not taken for one without files.
    const std::string left_out = dir_entry("u") + "//travo-unread\n" + end_of("C:\\T\\u\\");
    const std::string listed = dir_entry("u") + entry("f", 1, 10190, 120000, 0x20) + end_of("C:\\T\\u\\");
    w.p.add_file("D:\\UNREAD.MST", crlf(by_hand(left_out + end_of("C:\\T\\"))));
    w.p.add_file("D:\\LISTED.MST", crlf(by_hand(listed + end_of("C:\\T\\"))));
    const Outcome before = w.diff("D:\\UNREAD.MST", "D:\\LISTED.MST");
    // Nothing is known of the earlier content, so f is not called an extra. The unreadable record
    // alone does not count as a difference.
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(before.records, std::vector<std::string>({"unreadable dir C:\\T\\u\\ - -"}));
    const Outcome after = w.diff("D:\\LISTED.MST", "D:\\UNREAD.MST");
    // Here the earlier file did record f and the later one cannot show it, so it is missing and
    // the status is 2. The swapped runs are not mirrors of each other in this case.
    EXPECT_EQ(after.status, 2);
    EXPECT_EQ(after.records, std::vector<std::string>(
                                 {"missing file C:\\T\\u\\f 1/010190/120000/20 -", "unreadable dir C:\\T\\u\\ - -"}));
}

TEST(Diff, ADamagedOrCutFileEndsTheRunWhicheverSideItIs) {
    const std::string whole = dir_entry("a") + entry("f", 1, 10190, 120000, 0x20) + end_of("C:\\T\\a\\") +
                              entry("g", 2, 10190, 120000, 0x20) + end_of("C:\\T\\");
    // Each row spoils one thing: the root's end or an inner end is gone, a value is "x", an entry
    // follows the end, the header or the form line is absent, or the depth differs. The messages
    // tell a list that stops too soon from one that is malformed or does not fit the other file.
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"cut before the root's end",
         by_hand(dir_entry("a") + entry("f", 1, 10190, 120000, 0x20) + end_of("C:\\T\\a\\")),
         "ERROR - File list ended prematurely."},
        {"cut inside a listing", by_hand(dir_entry("a") + entry("f", 1, 10190, 120000, 0x20)),
         "ERROR - File list ended prematurely."},
        {"a value that is no number",
         by_hand(entry("f", 1, 10190, 120000, 0x20).replace(0, 1, "f x") + end_of("C:\\T\\")),
         "ERROR - Master file structure error."},
        {"an entry after the root's end", by_hand(whole + entry("h", 1, 10190, 120000, 0x20)),
         "ERROR - Master file structure error."},
        {"no header", "junk\n", "ERROR - Master file structure error."},
        {"another form's", "!SUBTREE!\n" + whole, "ERROR - Master file of another build."},
        {"of another depth", "!NOTREE!\n//travo-form test\n" + entry("g", 2, 10190, 120000, 0x20) + end_of("C:\\T\\"),
         "ERROR - Master files of different depths."},
    };
    for (const auto& c : cases)
        for (bool damaged_is_new : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (damaged_is_new ? " (later)" : " (earlier)"));
            // A new platform for each round, so that the checks on failures and deletions see one
            // run only.
            World w(keeps_case());
            w.p.add_file("D:\\GOOD.MST", crlf(by_hand(whole)));
            w.p.add_file("D:\\BAD.MST", crlf(c.text));
            const Outcome o =
                damaged_is_new ? w.diff("D:\\GOOD.MST", "D:\\BAD.MST") : w.diff("D:\\BAD.MST", "D:\\GOOD.MST");
            EXPECT_EQ(o.status, 1);
            ASSERT_EQ(o.failures.size(), 1u);
            // Only the start of the failure is compared, so text after the message does not
            // matter.
            EXPECT_EQ(o.failures[0].substr(0, std::strlen(c.message)), c.message);
            // Nothing was written over or deleted.
            EXPECT_TRUE(w.p.deleted.empty());
            // The file was stored with CR LF line ends, so they are turned back before it is
            // compared with the text of the row.
            EXPECT_EQ(lf(w.p.content("D:\\BAD.MST")), c.text);
        }
}

}  // namespace
}  // namespace travo::test
