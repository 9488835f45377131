// A directory as the reader gives it, against the same directory read by
// other means (readdir and lstat) and against what each name is known to be.
#include "platform/host/dir_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/run_as.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

enum class Kind { File, Dir, Link, Fifo };

struct Named {
    std::string name;
    Kind kind;
    std::string content;  // a file's bytes, a link's target
    uint16_t attrib;
    // A link's size is the length of its target text, so plain.txt gives 9; directories and FIFOs
    // count as 0.
    int64_t size;
    // Where both are false, attrib and size are placeholders that the test does not compare.
    bool os2, dos;  // offered by each form
};

// Too long for an 8.3 name but accepted under the OS/2 rule.
const std::string k200(200, 'n');

// Every kind of entry, and names each form must leave out.
const std::vector<Named> kFixture = {
    {"plain.txt", Kind::File, "12345", ATTR_ARCHIVE, 5, true, true},
    {"a b", Kind::File, "", ATTR_ARCHIVE, 0, true, true},
    {"caf\xc3\xa9", Kind::File, "xy", ATTR_ARCHIVE, 2, true, true},
    {"RO.TXT", Kind::File, "abc", ATTR_ARCHIVE | ATTR_READONLY, 3, true, true},
    {".hid", Kind::File, "", ATTR_ARCHIVE | ATTR_HIDDEN, 0, true, false},
    {"Long name.text", Kind::File, "", ATTR_ARCHIVE, 0, true, false},
    {k200, Kind::File, "x", ATTR_ARCHIVE, 1, true, false},
    {"Twin.c", Kind::File, "", ATTR_ARCHIVE, 0, true, false},
    {"TWIN.C", Kind::File, "", ATTR_ARCHIVE, 0, true, false},
    {"back\\slash", Kind::File, "", 0, 0, false, false},
    {"co:lon", Kind::File, "", 0, 0, false, false},
    {"ctl\x01", Kind::File, "", 0, 0, false, false},
    {"del\x7f", Kind::File, "", 0, 0, false, false},
    {"SUBDIR", Kind::Dir, "", ATTR_DIRECTORY, 0, true, true},
    {"LINK", Kind::Link, "plain.txt", ATTR_SYSTEM, 9, true, true},
    {"DANGLE", Kind::Link, "nowhere/at/all", ATTR_SYSTEM, 14, true, true},
    {"DIRLINK", Kind::Link, "SUBDIR", ATTR_SYSTEM, 6, true, true},  // not followed: no subdirectory
    {"FIFO", Kind::Fifo, "", ATTR_SYSTEM, 0, true, true},
};

// Builds the time from local wall-clock values, because the dates in a listing are compared as
// local time.
std::time_t local_time(int year, int mon, int day, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    // A negative value lets mktime work out whether summer time applied on that date; a fixed 0 or
    // 1 could shift the hour.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void set_mtime(const std::string& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    // Without the no-follow flag the time would go to a link's target: LINK would leave its own
    // time unset, and DANGLE, which leads nowhere, would make the call fail.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Entries at 2001-02-03 04:05:06, the directory itself at 1999-12-31 23:59:58.
constexpr uint16_t kEntryDate = (21 << 9) | (2 << 5) | 3, kEntryTime = (4 << 11) | (5 << 5) | 3;
// DOS packing: years from 1980, so 1999 is 19, and seconds in steps of two, so 58 is stored as 29.
// Even seconds were chosen so that nothing is lost to rounding.
constexpr uint16_t kDirDate = (19 << 9) | (12 << 5) | 31, kDirTime = (23 << 11) | (59 << 5) | 29;

// Builds the directory d from kFixture. The time of each entry is set after its content is
// written, and the time of d comes last, since creating entries changes it.
void make_fixture(const TempDir& t) {
    t.mkdir("d");
    for (const Named& n : kFixture) {
        const std::string path = t / ("d/" + n.name);
        switch (n.kind) {
        case Kind::File: t.write("d/" + n.name, n.content); break;
        case Kind::Dir: t.mkdir("d/" + n.name); break;
        case Kind::Link: ASSERT_EQ(symlink(n.content.c_str(), path.c_str()), 0); break;
        case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
        }
        set_mtime(path, local_time(2001, 2, 3, 4, 5, 6));
    }
    // Taking away the write permission is what should make the entry read-only in the listing; a
    // chmod leaves the modification time alone, so it may follow set_mtime.
    ASSERT_EQ(chmod((t / "d/RO.TXT").c_str(), 0444), 0);
    set_mtime(t / "d", local_time(1999, 12, 31, 23, 59, 58));
}

// One entry as a line of text, so that whole listings compare as vectors of strings and a failure
// prints the fields that differ.
std::string record(const std::string& name, uint16_t attrib, int64_t size, uint16_t date, uint16_t time, uint64_t id) {
    return name + " a" + std::to_string(attrib) + " s" + std::to_string(size) + " d" + std::to_string(date) + " t" +
           std::to_string(time) + " i" + std::to_string(id);
}

std::vector<std::string> records(const Listing& l) {
    std::vector<std::string> out;
    FindEntry e;
    for (const ListedEntry& le : l.entries) {
        // The same FindEntry is filled again and again, so a field that fill failed to set would
        // carry over from the entry before and show up as a difference.
        l.fill(le, e);
        out.push_back(record(e.name, e.attrib, e.size, e.date, e.time, e.id));
    }
    return out;
}

// The directory's names in the host's order, by readdir.
std::vector<std::string> readdir_names(const std::string& dir) {
    // Kept in the order readdir returns and not sorted, because the reader is expected to give its
    // entries in that same order.
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    EXPECT_NE(d, nullptr) << dir;
    // If opendir failed, the condition is null from the start, so the result is empty and the
    // failed expectation above tells why.
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    if (d) closedir(d);
    return names;
}

ino_t lstat_ino(const std::string& path) {
    struct stat st;
    // lstat gives the inode of a link itself, which is the id a listing should carry for it.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

struct Form {
    const char* what;
    NameRule rule;
    // A pointer to the os2 or dos column of Named, so that one loop can serve both forms.
    bool Named::*offered;
};

// The expected listing is put together from two sources that do not depend on the reader: readdir
// and lstat supply order and inodes, the fixture table supplies attributes and sizes. Both forms
// are then run over the same directory.
TEST(DirReader, GivesEachEntryAsReaddirAndLstatFindItAndAsItsKindIs) {
    TempDir t;
    make_fixture(t);
    std::map<std::string, const Named*> by_name;
    for (const Named& n : kFixture) by_name[n.name] = &n;
    struct stat self, sub;
    ASSERT_EQ(stat((t / "d").c_str(), &self), 0);
    ASSERT_EQ(stat((t / "d/SUBDIR").c_str(), &sub), 0);
    for (const Form& form : {Form{"OS/2", os2_name_rule(), &Named::os2}, Form{"DOS", dos_name_rule(), &Named::dos}}) {
        SCOPED_TRACE(form.what);
        // The two dot entries come first with id 0, and both bear the time of the directory being
        // read, .. included, not that of its parent.
        std::vector<std::string> expected = {record(".", ATTR_DIRECTORY, 0, kDirDate, kDirTime, 0),
                                             record("..", ATTR_DIRECTORY, 0, kDirDate, kDirTime, 0)};
        // Counts the names the form does not offer: 4 of the fixture under OS/2, and 9 under DOS,
        // which also drops .hid, the long names and the two twins.
        long left_out = 0;
        for (const std::string& name : readdir_names(t / "d")) {
            // at throws for a name that is not in the fixture, so a stray entry in the directory
            // ends the test instead of passing unnoticed.
            const Named& n = *by_name.at(name);
            if (!(n.*form.offered)) {
                ++left_out;
                continue;
            }
            expected.push_back(record(name, n.attrib, n.size, kEntryDate, kEntryTime, lstat_ino(t / ("d/" + name))));
        }
        DirReader reader;
        // The first flag asks for the dot entries, the second says that a listing had shown this
        // path as a directory, which matters when the path is a link.
        const Listing l = reader.read(t / "d", form.rule, read_pseudo_fs(), true, true);
        EXPECT_TRUE(l.opened && l.whole);
        EXPECT_FALSE(l.pseudo);
        EXPECT_EQ(records(l), expected);
        EXPECT_EQ(l.hidden, left_out);
        EXPECT_EQ(l.identity, (DirIdentity{self.st_dev, self.st_ino}));
        // Subdirectories are given with the host's path and their device and inode; the dot
        // entries are not among them.
        EXPECT_EQ(l.subdirs,
                  (std::vector<std::pair<std::string, DirIdentity>>{{t / "d/SUBDIR", {sub.st_dev, sub.st_ino}}}));
    }
}

TEST(DirReader, AReaderReusedAndADirectoryOfManyBlocksMissNothing) {
    TempDir t;
    // Far more than one read of the kernel's records: names of 60 bytes.
    for (int i = 0; i < 1500; ++i)
        t.write("big/" + std::string(55, 'f') + std::to_string(10000 + i), std::string(i % 7, 'x'));
    t.write("small/only", "1");
    std::vector<std::string> expected;
    // Counting from 10000 keeps the number at five digits, and the sizes go round from 0 to 6, so
    // an entry matched with the wrong record would show.
    for (const std::string& name : readdir_names(t / "big")) {
        struct stat st;
        ASSERT_EQ(lstat((t / ("big/" + name)).c_str(), &st), 0);
        expected.push_back(name + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_ino));
    }
    DirReader reader;
    // The second round reads the large directory after the small one with the same reader, so
    // state left over from either read would be noticed.
    for (int round = 0; round < 2; ++round) {
        const Listing big = reader.read(t / "big", os2_name_rule(), read_pseudo_fs(), false, true);
        std::vector<std::string> got;
        for (const ListedEntry& e : big.entries)
            got.push_back(std::string(big.name(e)) + " " + std::to_string(e.size) + " " + std::to_string(e.id));
        EXPECT_TRUE(big.whole);
        EXPECT_EQ(got, expected);
        const Listing small = reader.read(t / "small", os2_name_rule(), read_pseudo_fs(), false, true);
        // Exactly one entry: nothing of the 1500 read just before may remain.
        ASSERT_EQ(small.entries.size(), 1u);
        EXPECT_EQ(small.name(small.entries[0]), "only");
    }
}

std::string outcome(const Listing& l);

// Helpers as the read-ahead's workers are: threads that run an offer's
// lstats beside the reader's own.
class ThreadHelpers : public StatHelpers {
public:
    // Starts three threads on the same EntryStats and returns at once, so they work while the
    // reader runs its own share. How the work is divided is up to run.
    void offer(EntryStats* stats) override {
        ++offers;
        for (int i = 0; i < 3; ++i) threads_.emplace_back([stats] { stats->run(); });
    }
    // Joins the threads, so that none touches the EntryStats once this returns. Each offer has to
    // be followed by a withdraw: a std::thread destroyed while still joinable ends the program.
    void withdraw(EntryStats*) override {
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }
    // Lets the tests tell a read that asked for help from one done by the reader alone.
    int offers = 0;

private:
    std::vector<std::thread> threads_;
};

std::vector<std::string> subdirs(const Listing& l) {
    std::vector<std::string> out;
    // Path and inode only; the device is left out of the text.
    for (const auto& [path, id] : l.subdirs) out.push_back(path + " " + std::to_string(id.second));
    return out;
}

// A directory past the width where helpers look at its entries: the same
// listing, in the same order, as its reader gives alone, under each form.
TEST(DirReader, AWideDirectoryLookedAtByHelpersIsListedAsByItsReaderAlone) {
    TempDir t;
    // The 1500 beyond the width leave room for names the rules drop, so that the listing itself is
    // still wide.
    const int wide = static_cast<int>(DirReader::kWideFrom) + 1500;
    for (int i = 0; i < wide; ++i) {
        // Every eleventh name holds a colon and is left out by both forms. Other multiples of 13
        // end in Twin and get a partner in TWIN below, differing only by case: 13 gives 13Twin and
        // 13TWIN.
        const std::string name = "w/" + std::to_string(i) + (i % 11 == 0 ? "co:lon" : i % 13 == 0 ? "Twin" : "");
        // The kinds go round in fives, which shares no factor with 11 or 13, so each kind of entry
        // meets each kind of name.
        switch (i % 5) {
        case 0: t.mkdir(name); break;
        case 1: ASSERT_EQ(symlink("0", (t / name).c_str()), 0); break;
        case 2: ASSERT_EQ(mkfifo((t / name).c_str(), 0644), 0); break;
        default: t.write(name, std::string(static_cast<size_t>(i % 7), 'x'));
        }
        if (i % 13 == 0) t.write("w/" + std::to_string(i) + "TWIN", "");
    }
    t.write("narrow/a", "1");
    for (const NameRule& rule : {os2_name_rule(), dos_name_rule()}) {
        DirReader alone, shared;
        ThreadHelpers helpers;
        shared.share_with(&helpers);
        const Listing a = alone.read(t / "w", rule, read_pseudo_fs(), true, true);
        const Listing b = shared.read(t / "w", rule, read_pseudo_fs(), true, true);
        EXPECT_EQ(helpers.offers, 1);
        // Makes sure the comparison was worth making: even after the rule has dropped names, more
        // than kWideFrom entries remain.
        EXPECT_GT(a.entries.size(), DirReader::kWideFrom);
        // The order matters as well as the content: the threads finish in no fixed order, and that
        // must not show in the entries or the subdirectories.
        EXPECT_EQ(outcome(b), outcome(a));
        EXPECT_EQ(records(b), records(a));
        EXPECT_EQ(subdirs(b), subdirs(a));
        EXPECT_EQ(b.hidden, a.hidden);
        // The file and the two dot entries make three.
        EXPECT_EQ(outcome(shared.read(t / "narrow", rule, read_pseudo_fs(), true, true)), "opened, whole, 3 entries");
        EXPECT_EQ(helpers.offers, 1);  // a narrow one is the reader's alone
    }
}

// A form that spells names otherwise for the core has them spelt where the
// listing is read, narrow or wide; its subdirectories keep the host's
// spelling, by which they are opened.
TEST(DirReader, NamesComeSpeltForTheCoreWhereTheListingIsRead) {
    TempDir t;
    t.write("n/a b", "1");
    t.mkdir("n/sub dir");
    for (int i = 0; i < static_cast<int>(DirReader::kWideFrom) + 100; ++i) t.write("w/f " + std::to_string(i), "");
    NameRule rule = os2_name_rule();
    // Angle brackets make the respelling visible at both ends of a name, so a name cut short or
    // spelt twice would show.
    rule.to_core = [](std::string_view host, std::string& core) {
        core = "<";
        core.append(host);
        core += '>';
    };
    ThreadHelpers helpers;
    DirReader reader;
    reader.share_with(&helpers);
    const Listing n = reader.read(t / "n", rule, read_pseudo_fs(), true, true);
    EXPECT_TRUE(n.spelt_for_core);
    std::set<std::string> names;
    FindEntry e;
    for (const ListedEntry& le : n.entries) {
        n.fill(le, e);
        // The name copied into a FindEntry and the one looked up in the listing must be the same
        // spelling.
        EXPECT_EQ(e.name, n.name(le));
        names.insert(e.name);
    }
    // The dot entries pass through to_core like the others.
    EXPECT_EQ(names, (std::set<std::string>{"<.>", "<..>", "<a b>", "<sub dir>"}));
    ASSERT_EQ(n.subdirs.size(), 1u);
    // Still the plain path without brackets, since a directory could not be opened under the
    // core's spelling.
    EXPECT_EQ(n.subdirs[0].first, t / "n/sub dir");
    const Listing w = reader.read(t / "w", rule, read_pseudo_fs(), false, true);
    EXPECT_EQ(helpers.offers, 1);
    ASSERT_EQ(w.entries.size(), DirReader::kWideFrom + 100);
    for (const ListedEntry& le : w.entries) {
        const std::string_view name = w.name(le);
        // The shortest name is "<f 0>" with five characters; the check on the size also keeps
        // substr and back within the text.
        EXPECT_TRUE(name.size() > 4 && name.substr(0, 3) == "<f " && name.back() == '>') << name;
    }
}

// The core's check of each name is asked where the directory is read, of
// the name as the core spells it, and its answer goes with the record.
TEST(DirReader, EachNameComesWithTheCoresCheckOfIt) {
    TempDir t;
    t.write("d/keep", "");
    t.write("d/x-refused", "");
    NameRule rule = os2_name_rule();
    // Puts x in place of the first letter, so keep becomes xeep. The check below refuses names
    // that begin with x, so the file passes under its host name and is refused under the core's,
    // which tells which spelling was asked about.
    rule.to_core = [](std::string_view host, std::string& core) { core = "x" + std::string(host.substr(1)); };
    for (const bool spelt : {false, true}) {
        DirReader reader;
        reader.check_names_with([](std::string_view name) { return name.empty() || name[0] != 'x'; });
        const Listing l = reader.read(t / "d", spelt ? rule : os2_name_rule(), read_pseudo_fs(), false, true);
        std::map<std::string, int> seen;
        FindEntry e;
        for (const ListedEntry& le : l.entries) {
            l.fill(le, e);
            // 1 if the check accepted the name, 0 if it refused it.
            seen[e.name] = e.carriable;
        }
        const std::map<std::string, int> expected = spelt ? std::map<std::string, int>{{"xeep", 0}, {"x-refused", 0}}
                                                          : std::map<std::string, int>{{"keep", 1}, {"x-refused", 0}};
        EXPECT_EQ(seen, expected);
    }
    // Without a check function the answer is -1, so that "not asked" cannot be mistaken for a
    // refusal.
    DirReader unasked;
    const Listing l = unasked.read(t / "d", os2_name_rule(), read_pseudo_fs(), false, true);
    for (const ListedEntry& le : l.entries) EXPECT_EQ(le.carriable, -1);
}

// The core's shade form of each name is made where the directory is read,
// of the name as the core spells it: a record tells the name is its own
// form, or carries the form, which the walk's record then holds.
TEST(DirReader, EachNameComesWithTheCoresShadeFormOfIt) {
    TempDir t;
    t.write("d/a b", "");
    t.write("d/plain", "");
    for (size_t i = 0; i < DirReader::kWideFrom + 10; ++i) t.write("w/f " + std::to_string(i), "");
    NameRule rule = os2_name_rule();
    rule.to_core = [](std::string_view host, std::string& core) { core = "<" + std::string(host) + ">"; };
    // False means the name is its own shade form, and shaded is then left alone; true means that
    // shaded now holds a different form.
    auto shade = [](std::string_view name, std::string& shaded) {
        if (name.find(' ') == std::string_view::npos) return false;
        shaded = "shaded " + std::string(name);
        return true;
    };
    ThreadHelpers helpers;
    DirReader reader;
    reader.shade_names_with(shade);
    reader.share_with(&helpers);
    std::map<std::string, std::pair<int, std::string>> seen;
    FindEntry e;
    const Listing l = reader.read(t / "d", rule, read_pseudo_fs(), true, true);
    for (const ListedEntry& le : l.entries) {
        // A marker that shows whether fill writes to shaded: it survives where shade is 0 and is
        // replaced where shade is 1. A caller must therefore look at shade before using the text.
        e.shaded = "left";
        l.fill(le, e);
        seen[e.name] = {e.shade, e.shaded};
    }
    EXPECT_EQ(
        seen,
        (std::map<std::string, std::pair<int, std::string>>{
            {"<.>", {0, "left"}}, {"<..>", {0, "left"}}, {"<a b>", {1, "shaded <a b>"}}, {"<plain>", {0, "left"}}}));
    // The same again past the width where helpers join in; each of these names holds a blank, so
    // each must carry its form.
    const Listing w = reader.read(t / "w", rule, read_pseudo_fs(), false, true);
    ASSERT_EQ(w.entries.size(), DirReader::kWideFrom + 10);
    for (const ListedEntry& le : w.entries) {
        w.fill(le, e);
        EXPECT_EQ(e.shade, 1) << e.name;
        EXPECT_EQ(e.shaded, "shaded " + e.name);
    }
    DirReader unasked;
    const Listing u = unasked.read(t / "d", os2_name_rule(), read_pseudo_fs(), false, true);
    for (const ListedEntry& le : u.entries) {
        u.fill(le, e);
        // No shade function was set, so the record says the form is unknown, not that the name is
        // its own form.
        EXPECT_EQ(e.shade, -1) << e.name;
    }
}

// What the reader made of a directory, as one line.
std::string outcome(const Listing& l) {
    std::string s = l.opened ? "opened" : "not opened";
    // Whether a listing is whole is only told of a directory that was opened.
    if (l.opened) s += l.whole ? ", whole" : ", not whole";
    if (l.pseudo) s += ", pseudo";
    s += ", " + std::to_string(l.entries.size()) + " entries";
    return s;
}

TEST(DirReader, WhatCannotBeReadIsNotOpenedOrNotWhole) {
    TempDir t;
    t.write("dir/file", "x");
    t.write("plain", "x");
    ASSERT_EQ(symlink("dir", (t / "link").c_str()), 0);
    struct Case {
        std::string path;
        bool listed_as_dir;
        std::string expected;
    };
    // A link under a path listed as a directory is refused, while the same link given by the user
    // is followed to dir, with one file and the dot entries. For /proc only the two dot entries
    // come back.
    const std::vector<Case> cases = {
        {t / "missing", true, "not opened, 0 entries"},
        {t / "plain", false, "not opened, 0 entries"},
        // Where a listing saw a directory, a link there now leads nowhere;
        // a path the user gave may go through one.
        {t / "link", true, "not opened, 0 entries"},
        {t / "link", false, "opened, whole, 3 entries"},
        {"/proc", true, "opened, whole, pseudo, 2 entries"},
    };
    // One reader for the whole table, so a read that failed must not spoil the next.
    DirReader reader;
    for (const Case& c : cases)
        EXPECT_EQ(outcome(reader.read(c.path, os2_name_rule(), read_pseudo_fs(), true, c.listed_as_dir)), c.expected)
            << c.path << (c.listed_as_dir ? " listed" : "");
}

// Run by a user the permissions hold for: as root, in a child that drops to
// nobody; what it saw comes back as one line.
std::string as_unprivileged(const TempDir& t, const std::string& dir) {
    auto read = [&] {
        DirReader reader;
        return outcome(reader.read(t / dir, os2_name_rule(), read_pseudo_fs(), true, true));
    };
    // An ordinary user is already bound by the permissions and needs no child process.
    if (geteuid() != 0) return read();
    const test::RunAs nobody{65534, 65534};
    if (!test::hand_over(t.path(), nobody)) return "not handed over";
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        // The order matters: groups can be changed only while the process is still root, so setuid
        // comes last. If a step fails, the child leaves with 1 and does not read with more rights
        // than intended.
        if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) _exit(1);
        const std::string line = read();
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or appear twice.
        _exit(write(out[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    // The parent has to close its own writing end, or the reading loop below would never see the
    // end of the pipe and would wait forever.
    close(out[1]);
    std::string line;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The line counts only if the child ended normally with 0; any other end gives a text that
    // matches none of the expected outcomes.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? line : "the child failed";
}

TEST(DirReader, ADirectoryThisUserMayNotReadOrNotSearchIsNotListed) {
    TempDir t;
    t.write("unreadable/file", "x");
    t.write("unsearchable/file", "x");
    t.write("open/file", "x");
    // 0300 allows writing and searching but not reading, so the directory cannot be opened for its
    // names. 0600 below is the reverse case: names can be read, but looking up an entry needs the
    // search permission, so only the two dot entries are left.
    ASSERT_EQ(chmod((t / "unreadable").c_str(), 0300), 0);
    ASSERT_EQ(chmod((t / "unsearchable").c_str(), 0600), 0);
    EXPECT_EQ(as_unprivileged(t, "unreadable"), "not opened, 0 entries");
    // Its names can be read, but not what they are.
    EXPECT_EQ(as_unprivileged(t, "unsearchable"), "opened, not whole, 2 entries");
    EXPECT_EQ(as_unprivileged(t, "open"), "opened, whole, 3 entries");
}

}  // namespace
}  // namespace travo::host

namespace travo::host {
namespace {

// Everything a listing tells, in one text: a listing read into the room of
// another must tell exactly what one read anew does.
std::string whole_listing(const Listing& l) {
    std::string s = outcome(l) + (l.with_dots ? ", dots" : "") + ", hidden " + std::to_string(l.hidden) + ", id " +
                    std::to_string(l.identity.second) + (l.spelt_for_core ? ", spelt" : "") + "\n";
    for (const std::string& r : records(l)) s += r + "\n";
    for (const std::string& d : subdirs(l)) s += "dir " + d + "\n";
    // Copied into a std::map so that the text comes out sorted, whatever order the index itself is
    // walked in.
    std::map<std::string, std::string> index(l.index.begin(), l.index.end());
    for (const auto& [fold, name] : index) s += "fold " + fold + " " + name + "\n";
    for (const EntryProps& p : l.props)
        s += "props " + std::to_string(static_cast<int>(p.type)) + " " + std::to_string(p.perm) + " " +
             std::to_string(p.sec) + "\n";
    // Links are written with the position they are filed under, so one attached to the wrong entry
    // would differ.
    for (const auto& [at, target] : l.links) s += "link " + std::to_string(at) + " " + target + "\n";
    return s;
}

TEST(DirReader, AListingReadIntoTheRoomOfAnotherIsAsOneReadAnew) {
    TempDir t;
    for (int i = 0; i < 40; ++i) t.write("big/File" + std::to_string(i) + (i % 3 ? ".txt" : ""), "xx");
    // Two names that differ only by case, beside a subdirectory and a link, so that the first
    // listing has something in its index, its subdirectories and, with props set, its links that
    // could be left behind.
    t.write("big/twin", "");
    t.write("big/TWIN", "");
    t.mkdir("big/sub");
    ASSERT_EQ(symlink("File1.txt", (t / "big/link").c_str()), 0);
    t.write("small/a", "1");
    t.mkdir("empty");
    NameRule spelt = os2_name_rule();
    spelt.to_core = [](std::string_view host, std::string& core) { core.assign(host).append("~"); };
    NameRule with_props = os2_name_rule();
    with_props.props = true;
    for (const NameRule& rule : {os2_name_rule(), dos_name_rule(), spelt, with_props}) {
        for (const bool dots : {true, false}) {
            DirReader reader;
            // Read with the opposite choice about dot entries, so that a flag left from this first
            // read would differ from the one asked for next.
            Listing reused = reader.read(t / "big", rule, read_pseudo_fs(), !dots, true);
            // Guards the premise: the old listing must hold plenty for leftovers to be possible
            // under each rule.
            ASSERT_GT(reused.entries.size(), 10u);
            // The same Listing is filled three times, ending with a directory that does not exist.
            for (const char* dir : {"small", "empty", "missing"}) {
                // For missing this is -1, and it is passed on as it is: read_open_into must then
                // give what read gives for a path that cannot be opened, with nothing left from
                // the listing before.
                const int fd = open((t / dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                reader.read_open_into(reused, fd, t / dir, rule, read_pseudo_fs(), dots);
                EXPECT_EQ(whole_listing(reused),
                          whole_listing(reader.read(t / dir, rule, read_pseudo_fs(), dots, true)))
                    << dir;
            }
        }
    }
}

}  // namespace
}  // namespace travo::host
