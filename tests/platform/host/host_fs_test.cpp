/*
 * Drives HostFs over real temporary directories and checks both its answers and the state of the
 * host tree afterwards. A DOS-style path goes through the resolver to a host path, and listing,
 * deleting, copying, reserving and replacing build on that lookup. Many tests change the tree
 * behind the HostFs after it has seen it, since a directory or file may turn into a link between
 * two calls. Where nothing else may be touched, an inventory taken before the call is compared
 * with one taken after. Replacement has a fixed order: reserve a new name, write and close it,
 * then put it in the old file's place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "platform/host/host_fs.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

namespace travo::host {
namespace {

using test::diff_inventories;
using test::Inventory;
using test::take_inventory;
using test::TempDir;

// Slot 2 is C and slot 3 is D, which exists only when d is given. The working directory is passed
// separately, so a test can start below a drive's root or outside every drive.
HostFs fs_over(const TempDir& c, const std::string& cwd, const TempDir* d = nullptr) {
    DriveTable t;
    t[2] = Drive{c.path(), std::nullopt};
    if (d) t[3] = Drive{d->path(), std::string("RAMKO DISK")};
    return HostFs(std::move(t), cwd);
}

// Keeps the order in which list delivers the entries, so callers can check that the dots come
// first. A refused listing is recorded as a failure, but the test goes on.
std::vector<std::string> names(HostFs& fs, const std::string& dir) {
    std::vector<HostEntry> entries;
    EXPECT_TRUE(fs.list(dir, entries)) << dir;
    std::vector<std::string> n;
    for (auto& e : entries) n.push_back(e.name);
    return n;
}

// The working directory is turned back into a drive path in the host's spelling. A directory that
// no drive holds falls back to the root of C.
TEST(HostFs, StartsOnTheDriveHoldingTheWorkingDirectory) {
    TempDir c, d;
    d.mkdir("Work/Src");
    HostFs fs = fs_over(c, d / "Work/Src", &d);
    EXPECT_EQ(fs.resolver().current_drive(), 3);
    EXPECT_EQ(fs.resolver().current_dir(), "D:\\Work\\Src");
    HostFs outside = fs_over(c, "/nonexistent-elsewhere");
    EXPECT_EQ(outside.resolver().current_drive(), 2);
    EXPECT_EQ(outside.resolver().current_dir(), "C:\\");
}

TEST(HostFs, ResolvesCaseInsensitivelyAndStaysInsideTheDrive) {
    TempDir c;
    c.write("Docs/ReadMe.txt", "x");
    HostFs fs = fs_over(c, c.path());
    EXPECT_EQ(fs.resolver().resolve("C:\\DOCS\\README.TXT").host, c / "Docs/ReadMe.txt");
    EXPECT_EQ(fs.resolver().resolve("c:/docs/readme.txt").status, Lookup::Found);
    // Going up from the root stays at the root, so the two ".." cannot leave the drive, and "."
    // changes nothing.
    EXPECT_EQ(fs.resolver().resolve("C:\\..\\..\\DOCS\\.\\README.TXT").host, c / "Docs/ReadMe.txt");
    // The existing part takes the host's spelling, DOCS becoming Docs, while the missing last name
    // keeps the case it was typed in. NotFound thus still carries a usable host path.
    Resolved missing = fs.resolver().resolve("C:\\DOCS\\New File.TXT");
    EXPECT_EQ(missing.status, Lookup::NotFound);
    EXPECT_EQ(missing.host, c / "Docs/New File.TXT");  // created as named
    EXPECT_EQ(fs.resolver().resolve("Q:\\X").status, Lookup::NotReady);
    // Later relative names start here, which lets README.TXT be found without a directory. A file
    // is refused as a directory further down.
    ASSERT_TRUE(fs.resolver().change_dir("C:\\docs"));
    EXPECT_EQ(fs.resolver().current_dir(), "C:\\Docs");
    EXPECT_EQ(fs.resolver().resolve("README.TXT").status, Lookup::Found);
    EXPECT_FALSE(fs.resolver().change_dir("C:\\DOCS\\README.TXT"));
}

// An exact spelling wins, so a and A can both be reached. Without one, a name must have a single
// match regardless of case: BB fits Bb and bB equally, and the answer is NotFound instead of
// either.
TEST(HostFs, TwoSpellingsOfOneNameAreNotGuessedBetween) {
    TempDir c;
    c.write("a/x", "1");
    c.write("A/x", "2");
    HostFs fs = fs_over(c, c.path());
    EXPECT_EQ(fs.resolver().resolve("C:\\a\\x").host, c / "a/x");
    EXPECT_EQ(fs.resolver().resolve("C:\\A\\x").host, c / "A/x");
    EXPECT_EQ(fs.resolver().resolve("C:\\b").status, Lookup::NotFound);
    c.write("Bb", "");
    c.write("bB", "");
    EXPECT_EQ(fs.resolver().resolve("C:\\BB").status, Lookup::NotFound);
}

TEST(HostFs, ListsDotsFirstExceptInTheRootWithAttributesSizesAndDates) {
    TempDir c;
    c.write("sub/file.txt", "12345");
    c.write("sub/.hidden", "");
    c.write("sub/ro", "");
    chmod((c / "sub/ro").c_str(), 0444);
    symlink("/etc", (c / "sub/link").c_str());
    mkfifo((c / "sub/fifo").c_str(), 0644);
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 7 June 1995, 08:09:11. The tm_isdst
    // of -1 below leaves daylight saving to mktime, so the local hour stays 8.
    t.tm_year = 95;
    t.tm_mon = 5;
    t.tm_mday = 7;
    t.tm_hour = 8;
    t.tm_min = 9;
    t.tm_sec = 11;
    t.tm_isdst = -1;
    utimbuf times{mktime(&t), mktime(&t)};
    utime((c / "sub/file.txt").c_str(), &times);
    utimbuf old{0, 0};  // 1970: clamped to 1 January 1980
    utime((c / "sub/ro").c_str(), &old);

    HostFs fs = fs_over(c, c.path());
    // A drive's root has no "." and ".."; the subdirectory listed next does.
    EXPECT_EQ(names(fs, "C:\\"), (std::vector<std::string>{"sub"}));
    std::vector<HostEntry> entries;
    ASSERT_TRUE(fs.list("C:\\SUB\\", entries));
    // The two dots plus file.txt, .hidden, ro, link and fifo.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_EQ(entries[0].attrib, ATTR_DIRECTORY);
    for (auto& e : entries) {
        if (e.name == "file.txt") {
            EXPECT_EQ(e.attrib, ATTR_ARCHIVE);
            EXPECT_EQ(e.size, 5);
            // The date packs years since 1980, month and day: 1995 gives 15, so 7680 + 192 + 7 =
            // 7879.
            EXPECT_EQ(e.date, (15 << 9) | (6 << 5) | 7);
            // The time packs hours, minutes and seconds halved: 11 seconds are stored as 5, so
            // 16384 + 288 + 5 = 16677. An odd second is lost.
            EXPECT_EQ(e.time, (8 << 11) | (9 << 5) | 5);
        }
        if (e.name == ".hidden") {
            // The leading dot of the host name is what makes the entry hidden.
            EXPECT_EQ(e.attrib, ATTR_ARCHIVE | ATTR_HIDDEN);
        }
        if (e.name == "ro") {
            EXPECT_EQ(e.attrib, ATTR_ARCHIVE | ATTR_READONLY);
            EXPECT_EQ(e.date, (0 << 9) | (1 << 5) | 1);
            EXPECT_EQ(e.time, 0);
        }
        if (e.name == "link") {
            // The link leads to a directory but does not get the directory attribute, so a walk
            // has no reason to go down into it. Its size is the length of the text "/etc".
            EXPECT_EQ(e.attrib, ATTR_SYSTEM);
            EXPECT_EQ(e.size, 4);  // the link's own size
        }
        if (e.name == "fifo") {
            EXPECT_EQ(e.attrib, ATTR_SYSTEM);
        }
    }
    EXPECT_FALSE(fs.list("C:\\NOPE\\", entries));
}

// A walk that goes down by one name finds each directory from the one
// above it: what it lists, and what it refuses, is what a lookup of the
// whole path lists and refuses, odd spellings and dots included.
TEST(HostFs, AWalkDownByOneNameListsWhatItsWholePathLists) {
    TempDir c;
    c.write("Top/Mid/Low/f", "1");
    c.write("Top/Mid/Low/sub dir/h", "2");
    c.write("Top/Other/g", "3");
    // The order matters, because one HostFs goes through the whole list and each path meets what
    // the paths before it left behind. It goes down name by name, then tries dots, doubled and
    // forward slashes, a file, a missing name, a missing final separator, an absent drive and
    // relative forms, and returns to directories listed earlier.
    const char* const paths[] = {
        "C:\\TOP\\",
        "C:\\TOP\\MID\\",
        "C:\\TOP\\MID\\LOW\\",
        "C:\\TOP\\MID\\LOW\\SUB DIR\\",
        "C:\\TOP\\MID\\LOW\\.\\",
        "C:\\TOP\\MID\\LOW\\..\\",
        "C:\\TOP\\MID\\\\LOW\\",
        "C:\\TOP\\MID\\LOW/SUB DIR\\",
        "C:\\TOP\\MID\\LOW\\F\\",
        "C:\\TOP\\MID\\NOPE\\",
        "C:\\TOP\\MID\\LOW\\SUB DIR",
        "C:\\TOP\\OTHER\\",
        "C:\\TOP\\MID\\",
        "D:\\TOP\\MID\\LOW\\",
        "TOP\\MID\\LOW\\",
        "C:TOP\\MID\\LOW\\",
        "C:\\TOP\\MID\\LOW\\.\\",
        "C:\\TOP\\MID\\LOW\\.\\SUB DIR\\",
        "C:\\TOP\\MID\\LOW\\..\\",
        "C:\\TOP\\MID\\LOW\\..\\LOW\\",
        "C:\\TOP\\MID\\LOW\\SUB DIR\\",
        "C:\\TOP\\OTHER\\",
        "C:\\TOP\\MID\\LOW\\",
        "C:\\TOP\\MID\\LOW\\SUB DIR\\..\\..\\..\\OTHER\\",
    };
    HostFs walking = fs_over(c, c.path());
    for (const char* path : paths) {
        std::vector<HostEntry> walked, whole;
        // A new HostFs for each path has no earlier listing to start from, so it gives the answer
        // of a full lookup to compare with.
        HostFs fresh = fs_over(c, c.path());
        const bool walked_ok = walking.list(path, walked);
        EXPECT_EQ(walked_ok, fresh.list(path, whole)) << path;
        std::vector<std::string> a, b;
        for (auto& e : walked) a.push_back(e.name);
        for (auto& e : whole) b.push_back(e.name);
        EXPECT_EQ(a, b) << path;
    }
}

// A directory the walk saw, swapped for a link before the walk goes down
// into it, is refused there: found from the directory above, it is opened
// as the listing saw it, no link followed; nothing outside is touched.
TEST(HostFs, ADirectorySwappedForALinkBelowTheLastFoundIsRefused) {
    TempDir c, outside;
    outside.write("precious/keep", "x");
    c.write("top/mid/low/f", "1");
    const Inventory before = take_inventory(outside.path());
    HostFs fs = fs_over(c, c.path());
    // These two listings make the walk see mid and then low as real directories, the last one
    // found being mid. The swap must come after them, or there would be nothing seen earlier to
    // contradict.
    EXPECT_EQ(names(fs, "C:\\TOP\\"), (std::vector<std::string>{".", "..", "mid"}));
    EXPECT_EQ(names(fs, "C:\\TOP\\MID\\"), (std::vector<std::string>{".", "..", "low"}));
    std::filesystem::remove_all(c / "top/mid/low");
    std::filesystem::create_directory_symlink(outside / "precious", c / "top/mid/low");
    std::vector<HostEntry> entries;
    EXPECT_FALSE(fs.list("C:\\TOP\\MID\\LOW\\", entries));
    EXPECT_TRUE(entries.empty());
    // Deleting takes the same path through the swapped directory and must fail too, or
    // precious/keep would be lost.
    EXPECT_EQ(fs.delete_file("C:\\TOP\\MID\\LOW\\KEEP"), -1);
    EXPECT_TRUE(diff_inventories(before, take_inventory(outside.path())).empty());
}

TEST(HostFs, DeletionNeverFollowsALinkOutOfTheDrive) {
    TempDir c, outside;
    outside.write("precious", "keep");
    c.mkdir("dir");
    c.write("dir/victim", "x");
    HostFs fs = fs_over(c, c.path());
    // Looks the path up while dir is still a real directory, so the deletion below meets a tree
    // that differs from the one seen here.
    ASSERT_EQ(fs.resolver().resolve("C:\\DIR\\VICTIM").status, Lookup::Found);
    // The directory is swapped for a link after it was seen.
    std::filesystem::remove_all(c / "dir");
    symlink(outside.path().c_str(), (c / "dir").c_str());
    std::filesystem::create_symlink(outside / "precious", c / "precious-link");
    // Following the new link at dir would reach the outside file precious, so the deletion must
    // fail at the directory.
    EXPECT_EQ(fs.delete_file("C:\\DIR\\PRECIOUS"), -1);
    EXPECT_TRUE(outside.exists("precious"));
    // A link itself is removed as the link.
    EXPECT_EQ(fs.delete_file("C:\\PRECIOUS-LINK"), 0);
    EXPECT_FALSE(c.exists("precious-link"));
    EXPECT_TRUE(outside.exists("precious"));
    EXPECT_EQ(fs.remover().remove_dir("C:\\DIR"), -1);  // a link is no directory to remove
    EXPECT_TRUE(c.exists("dir"));
}

TEST(HostFs, SameFileHoweverSpelt) {
    TempDir c;
    c.write("Dir/File.txt", "x");
    c.write("Dir/Other.txt", "y");
    HostFs fs = fs_over(c, c.path());
    // Case, forward slashes and ".." differ, yet both spellings lead to one file.
    EXPECT_TRUE(fs.access().same_file("C:\\DIR\\FILE.TXT", "c:/dir/../Dir/file.txt"));
    EXPECT_FALSE(fs.access().same_file("C:\\DIR\\FILE.TXT", "C:\\DIR\\OTHER.TXT"));
    // A name that does not exist is not the same file even as itself, so false does not prove that
    // two names differ.
    EXPECT_FALSE(fs.access().same_file("C:\\DIR\\NONE.TXT", "C:\\DIR\\NONE.TXT"));
}

// The steps depend on each other: the directory can go only after its file has. create_exclusive
// returns 0 when it made the file, 1 when the name is taken in any letter case, and -1 when it
// cannot create it, here for want of the directory.
TEST(HostFs, DeleteRemoveAndCreateExclusive) {
    TempDir c;
    c.write("d/f", "x");
    HostFs fs = fs_over(c, c.path());
    EXPECT_EQ(fs.remover().remove_dir("C:\\D"), -1);  // not empty
    EXPECT_EQ(fs.delete_file("C:\\D"), -1);           // not a file
    EXPECT_EQ(fs.delete_file("C:\\D\\F"), 0);
    EXPECT_EQ(fs.delete_file("C:\\D\\F"), -1);
    EXPECT_EQ(fs.remover().remove_dir("C:\\D"), 0);
    EXPECT_FALSE(c.exists("d"));
    EXPECT_EQ(fs.reservations().create_exclusive("C:\\NEW"), 0);
    EXPECT_EQ(fs.reservations().create_exclusive("C:\\new"), 1);
    EXPECT_EQ(fs.reservations().create_exclusive("C:\\NOPE\\X"), -1);
}

// The target is reserved as an empty file before the copy starts. When the source cannot be
// opened, copy removes that file itself, so no empty AA.AAA remains, and its neighbour is
// untouched.
TEST(HostFs, ACopyWhoseSourceCannotBeOpenedLeavesNoReservedTarget) {
    TempDir c;
    c.write("SENTINEL", "s");
    HostFs fs = fs_over(c, c.path());
    ASSERT_EQ(fs.reservations().create_exclusive("C:\\AA.AAA"), 0);
    EXPECT_FALSE(fs.copy("C:\\NONE.MST", "C:\\AA.AAA"));
    EXPECT_FALSE(c.exists("AA.AAA"));
    EXPECT_EQ(c.read("SENTINEL"), "s");
}

// The new file NEW reserved and written beside the old D\\M.MST.
void write_new(HostFs& fs, const std::string& path = "C:\\D\\NEW") {
    // A failed ASSERT leaves this helper but not the test that called it. The file is closed
    // before returning so that its content is complete when replace runs.
    ASSERT_EQ(fs.reservations().create_exclusive(path), 0);
    auto out = fs.access().open(path, OpenMode::Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("new", 3));
    ASSERT_TRUE(out->close());
}

TEST(HostFs, AReplacementTakesTheOldFilesPlaceWithItsModeAndOwner) {
    TempDir c;
    c.write("D/M.MST", "old");
    c.write("SENTINEL", "s");
    chmod((c / "D/M.MST").c_str(), 0640);
    // A second name for the old file shows how the replacement is made: writing into the old file
    // would change HARD as well, while putting another file in its place leaves HARD alone.
    ASSERT_EQ(link((c / "D/M.MST").c_str(), (c / "D/HARD").c_str()), 0);
    // Root may give the file back to its owner; anyone else owns it already.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((c / "D/M.MST").c_str(), 12345, 12346), 0);
    }
    HostFs fs = fs_over(c, c.path());
    EXPECT_TRUE(fs.reservations().replaceable("C:\\D\\M.MST"));
    // A name that does not exist yet counts as replaceable, since nothing there would be lost.
    EXPECT_TRUE(fs.reservations().replaceable("C:\\D\\NONE.MST"));
    // The directory, which a walk may have recorded, keeps its times.
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Set after the test's own changes to D, because each new name moves a directory's time. From
    // here on, reserving NEW and replacing M.MST are what could move it, and the check of st_mtime
    // below requires the old value after both.
    ASSERT_EQ(utimensat(AT_FDCWD, (c / "D").c_str(), old_times, 0), 0);
    write_new(fs);
    EXPECT_EQ(c.read("D/M.MST"), "old");  // until it is replaced
    // Taken once NEW is written, so the difference shows the replacement alone: NEW gone, M.MST
    // changed, and HARD in neither list.
    const Inventory before = take_inventory(c.path());
    ASSERT_EQ(fs.reservations().replace("C:\\D\\NEW", "C:\\D\\M.MST"), 0);
    test::InventoryDiff diff = diff_inventories(before, take_inventory(c.path()));
    EXPECT_EQ(diff.removed, std::vector<std::string>{"D/NEW"});
    EXPECT_EQ(diff.changed, std::vector<std::string>{"D/M.MST"});
    EXPECT_TRUE(diff.added.empty());
    struct stat st;
    ASSERT_EQ(stat((c / "D/M.MST").c_str(), &st), 0);
    EXPECT_EQ(c.read("D/M.MST"), "new");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, root ? 12345u : geteuid());
    // HARD still belongs to the old file, so the new one has a single name.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(c.read("D/HARD"), "old");  // a hard link keeps the old file
    ASSERT_EQ(stat((c / "D").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    // Put in place, the file is no longer this run's to delete at exit.
    EXPECT_TRUE(fs.reservations().remove_leftover_reservations().empty());
    EXPECT_EQ(c.read("D/M.MST"), "new");
}

// Each row spoils one condition between writing the new file and replacing the old one. The
// replacement must return -1 and leave both trees as the row made them; the cleanup after it may
// remove the reserved file and nothing else.
TEST(HostFs, AReplacementRefusedChangesNothingButWhatWasPlanted) {
    struct Row {
        const char* name;
        std::function<void(const TempDir& c, const TempDir& outside)> plant;  // after NEW is written
        std::string fresh = "C:\\D\\NEW";
        // False where plant puts a link at the reserved name. An unreserved link can be deleted as
        // a link, but here delete_file must return -1, because what stands there is no longer the
        // file that was reserved.
        bool fresh_ours = true;  // NEW is still the file reserved, and its deletion is this run's
    };
    const Row rows[] = {
        {"a link in place of the new file",
         [](const TempDir& c, const TempDir& o) {
             std::filesystem::remove(c / "D/NEW");
             std::filesystem::create_symlink(o / "precious", c / "D/NEW");
         },
         "C:\\D\\NEW", false},
        {"a link to the master file in place of the new one",
         [](const TempDir& c, const TempDir&) {
             std::filesystem::remove(c / "D/NEW");
             std::filesystem::create_symlink("M.MST", c / "D/NEW");
         },
         "C:\\D\\NEW", false},
        {"a link planted at the master file",
         [](const TempDir& c, const TempDir& o) {
             std::filesystem::remove(c / "D/M.MST");
             std::filesystem::create_symlink(o / "precious", c / "D/M.MST");
         }},
        {"the master file made read-only",
         [](const TempDir& c, const TempDir&) { chmod((c / "D/M.MST").c_str(), 0444); }},
        {"a directory in the master file's place",
         [](const TempDir& c, const TempDir&) {
             std::filesystem::remove(c / "D/M.MST");
             std::filesystem::create_directory(c / "D/M.MST");
         }},
        {"the new file in another directory", [](const TempDir&, const TempDir&) {}, "C:\\E\\NEW"},
    };
    // Fresh directories and a fresh HostFs for each row keep one row's planted files and
    // reservations out of the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir c, outside;
        c.write("D/M.MST", "old");
        c.mkdir("E");
        c.write("SENTINEL", "s");
        outside.write("precious", "keep");
        HostFs fs = fs_over(c, c.path());
        write_new(fs, row.fresh);
        row.plant(c, outside);
        // Taken after plant, so the row's own changes are part of the starting state and any
        // difference comes from the calls that follow.
        const Inventory before = take_inventory(c.path()), beyond = take_inventory(outside.path());
        EXPECT_EQ(fs.reservations().replace(row.fresh, "C:\\D\\M.MST"), -1);
        EXPECT_TRUE(diff_inventories(before, take_inventory(c.path())).empty());
        // What a failed create does next: it deletes its new file, and only that.
        EXPECT_EQ(fs.delete_file(row.fresh), row.fresh_ours ? 0 : -1);
        EXPECT_TRUE(fs.reservations().remove_leftover_reservations().empty());
        test::InventoryDiff diff = diff_inventories(before, take_inventory(c.path()));
        // The inventory names files by host path relative to the drive's root, so the DOS path is
        // matched to that form.
        const std::string fresh_rel = row.fresh == "C:\\D\\NEW" ? "D/NEW" : "E/NEW";
        EXPECT_EQ(diff.removed, row.fresh_ours ? std::vector<std::string>{fresh_rel} : std::vector<std::string>{});
        EXPECT_TRUE(diff.added.empty() && diff.changed.empty()) << diff.text();
        EXPECT_TRUE(diff_inventories(beyond, take_inventory(outside.path())).empty());
    }
}

TEST(HostFs, OnlyAFileOpenWouldWriteIsReplaceable) {
    TempDir c;
    c.write("ro", "");
    chmod((c / "ro").c_str(), 0444);
    c.mkdir("dir");
    c.write("file", "");
    std::filesystem::create_symlink("file", c / "link");
    std::filesystem::create_symlink("none", c / "dangling");
    mkfifo((c / "fifo").c_str(), 0644);
    HostFs fs = fs_over(c, c.path());
    // LINK leads to a writable file and DANGLING to nothing, yet both are refused for being links.
    // That sets DANGLING apart from NEW below, where no entry exists at all.
    for (const char* name : {"RO", "DIR", "LINK", "DANGLING", "FIFO"})
        EXPECT_FALSE(fs.reservations().replaceable(std::string("C:\\") + name)) << name;
    EXPECT_TRUE(fs.reservations().replaceable("C:\\FILE"));
    EXPECT_TRUE(fs.reservations().replaceable("C:\\NEW"));
}

}  // namespace
}  // namespace travo::host
