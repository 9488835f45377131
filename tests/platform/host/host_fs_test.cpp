#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include "platform/host/host_fs.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

HostFs fs_over(const TempDir& c, const std::string& cwd, const TempDir* d = nullptr) {
    DriveTable t;
    t[2] = Drive{c.path(), std::nullopt};
    if (d) t[3] = Drive{d->path(), std::string("RAMKO DISK")};
    return HostFs(std::move(t), cwd);
}

std::vector<std::string> names(HostFs& fs, const std::string& dir) {
    std::vector<HostEntry> entries;
    EXPECT_TRUE(fs.list(dir, entries)) << dir;
    std::vector<std::string> n;
    for (auto& e : entries) n.push_back(e.name);
    return n;
}

TEST(HostFs, StartsOnTheDriveHoldingTheWorkingDirectory) {
    TempDir c, d;
    d.mkdir("Work/Src");
    HostFs fs = fs_over(c, d / "Work/Src", &d);
    EXPECT_EQ(fs.current_drive(), 3);
    EXPECT_EQ(fs.current_dir(), "D:\\Work\\Src");
    HostFs outside = fs_over(c, "/nonexistent-elsewhere");
    EXPECT_EQ(outside.current_drive(), 2);
    EXPECT_EQ(outside.current_dir(), "C:\\");
}

TEST(HostFs, ResolvesCaseInsensitivelyAndStaysInsideTheDrive) {
    TempDir c;
    c.write("Docs/ReadMe.txt", "x");
    HostFs fs = fs_over(c, c.path());
    EXPECT_EQ(fs.resolve("C:\\DOCS\\README.TXT").host, c / "Docs/ReadMe.txt");
    EXPECT_EQ(fs.resolve("c:/docs/readme.txt").status, Lookup::Found);
    EXPECT_EQ(fs.resolve("C:\\..\\..\\DOCS\\.\\README.TXT").host, c / "Docs/ReadMe.txt");
    Resolved missing = fs.resolve("C:\\DOCS\\New File.TXT");
    EXPECT_EQ(missing.status, Lookup::NotFound);
    EXPECT_EQ(missing.host, c / "Docs/New File.TXT");  // created as named
    EXPECT_EQ(fs.resolve("Q:\\X").status, Lookup::NotReady);
    ASSERT_TRUE(fs.change_dir("C:\\docs"));
    EXPECT_EQ(fs.current_dir(), "C:\\Docs");
    EXPECT_EQ(fs.resolve("README.TXT").status, Lookup::Found);
    EXPECT_FALSE(fs.change_dir("C:\\DOCS\\README.TXT"));
}

TEST(HostFs, TwoSpellingsOfOneNameAreNotGuessedBetween) {
    TempDir c;
    c.write("a/x", "1");
    c.write("A/x", "2");
    HostFs fs = fs_over(c, c.path());
    EXPECT_EQ(fs.resolve("C:\\a\\x").host, c / "a/x");
    EXPECT_EQ(fs.resolve("C:\\A\\x").host, c / "A/x");
    EXPECT_EQ(fs.resolve("C:\\b").status, Lookup::NotFound);
    c.write("Bb", "");
    c.write("bB", "");
    EXPECT_EQ(fs.resolve("C:\\BB").status, Lookup::NotFound);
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
    EXPECT_EQ(names(fs, "C:\\"), (std::vector<std::string>{"sub"}));
    std::vector<HostEntry> entries;
    ASSERT_TRUE(fs.list("C:\\SUB\\", entries));
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_EQ(entries[0].attrib, ATTR_DIRECTORY);
    for (auto& e : entries) {
        if (e.name == "file.txt") {
            EXPECT_EQ(e.attrib, ATTR_ARCHIVE);
            EXPECT_EQ(e.size, 5);
            EXPECT_EQ(e.date, (15 << 9) | (6 << 5) | 7);
            EXPECT_EQ(e.time, (8 << 11) | (9 << 5) | 5);
        }
        if (e.name == ".hidden") {
            EXPECT_EQ(e.attrib, ATTR_ARCHIVE | ATTR_HIDDEN);
        }
        if (e.name == "ro") {
            EXPECT_EQ(e.attrib, ATTR_ARCHIVE | ATTR_READONLY);
            EXPECT_EQ(e.date, (0 << 9) | (1 << 5) | 1);
            EXPECT_EQ(e.time, 0);
        }
        if (e.name == "link") {
            EXPECT_EQ(e.attrib, ATTR_SYSTEM);
            EXPECT_EQ(e.size, 4);  // the link's own size
        }
        if (e.name == "fifo") {
            EXPECT_EQ(e.attrib, ATTR_SYSTEM);
        }
    }
    EXPECT_FALSE(fs.list("C:\\NOPE\\", entries));
}

TEST(HostFs, DeletionNeverFollowsALinkOutOfTheDrive) {
    TempDir c, outside;
    outside.write("precious", "keep");
    c.mkdir("dir");
    c.write("dir/victim", "x");
    HostFs fs = fs_over(c, c.path());
    ASSERT_EQ(fs.resolve("C:\\DIR\\VICTIM").status, Lookup::Found);
    // The directory is swapped for a link after it was seen.
    std::filesystem::remove_all(c / "dir");
    symlink(outside.path().c_str(), (c / "dir").c_str());
    std::filesystem::create_symlink(outside / "precious", c / "precious-link");
    EXPECT_EQ(fs.delete_file("C:\\DIR\\PRECIOUS"), -1);
    EXPECT_TRUE(outside.exists("precious"));
    // A link itself is removed as the link.
    EXPECT_EQ(fs.delete_file("C:\\PRECIOUS-LINK"), 0);
    EXPECT_FALSE(c.exists("precious-link"));
    EXPECT_TRUE(outside.exists("precious"));
    EXPECT_EQ(fs.remove_dir("C:\\DIR"), -1);  // a link is no directory to remove
    EXPECT_TRUE(c.exists("dir"));
}

TEST(HostFs, SameFileHoweverSpelt) {
    TempDir c;
    c.write("Dir/File.txt", "x");
    c.write("Dir/Other.txt", "y");
    HostFs fs = fs_over(c, c.path());
    EXPECT_TRUE(fs.same_file("C:\\DIR\\FILE.TXT", "c:/dir/../Dir/file.txt"));
    EXPECT_FALSE(fs.same_file("C:\\DIR\\FILE.TXT", "C:\\DIR\\OTHER.TXT"));
    EXPECT_FALSE(fs.same_file("C:\\DIR\\NONE.TXT", "C:\\DIR\\NONE.TXT"));
}

TEST(HostFs, DeleteRemoveAndCreateExclusive) {
    TempDir c;
    c.write("d/f", "x");
    HostFs fs = fs_over(c, c.path());
    EXPECT_EQ(fs.remove_dir("C:\\D"), -1);  // not empty
    EXPECT_EQ(fs.delete_file("C:\\D"), -1);  // not a file
    EXPECT_EQ(fs.delete_file("C:\\D\\F"), 0);
    EXPECT_EQ(fs.delete_file("C:\\D\\F"), -1);
    EXPECT_EQ(fs.remove_dir("C:\\D"), 0);
    EXPECT_FALSE(c.exists("d"));
    EXPECT_EQ(fs.create_exclusive("C:\\NEW"), 0);
    EXPECT_EQ(fs.create_exclusive("C:\\new"), 1);
    EXPECT_EQ(fs.create_exclusive("C:\\NOPE\\X"), -1);
}

TEST(HostFs, ACopyWhoseSourceCannotBeOpenedLeavesNoReservedTarget) {
    TempDir c;
    c.write("SENTINEL", "s");
    HostFs fs = fs_over(c, c.path());
    ASSERT_EQ(fs.create_exclusive("C:\\AA.AAA"), 0);
    EXPECT_FALSE(fs.copy("C:\\NONE.MST", "C:\\AA.AAA"));
    EXPECT_FALSE(c.exists("AA.AAA"));
    EXPECT_EQ(c.read("SENTINEL"), "s");
}

}  // namespace
}  // namespace travo::host
