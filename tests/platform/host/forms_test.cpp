/*
 * Runs the DOS and OS/2 forms over temporary host trees and compares what each returns with what
 * lies on disk. A drive table built from temporary directories goes into a HostFs, which a
 * platform object takes over, and the tests then work through its files(). Where a test builds
 * both platforms they stand on the same host directory, so a file one of them leaves is there for
 * the other. The expected values show where the forms part: letter case, 8.3 names, drive numbers
 * and the pattern of unique names.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "frontends/dos/dos_platform.h"
#include "frontends/os2/os2_platform.h"
#include "support/temp_dir.h"
#include "tree/listing.h"

namespace travo {
namespace {

using test::TempDir;

// Table slots count from A as 0, so slot 2 is C and slot 4 is E; D stays empty. C carries no
// label, and its root is the working directory.
host::HostFs fs_over(const TempDir& c, const TempDir* e = nullptr) {
    host::DriveTable t;
    t[2] = host::Drive{c.path(), std::nullopt};
    if (e) t[4] = host::Drive{e->path(), std::string("MY RAMKO")};
    return host::HostFs(std::move(t), c.path());
}

// Sorting makes the result independent of directory order. The order is by byte, so upper case
// comes before lower: "SAME.C", "Same.c", "ok".
std::vector<std::string> listed(Files& files, const std::string& pattern) {
    std::vector<std::string> n;
    auto s = files.find_first(pattern, kListingMask);
    for (FindEntry e; s->next(e);) n.push_back(e.name);
    std::sort(n.begin(), n.end());
    return n;
}

// Same.c and SAME.C both fold to SAME.C, so DOS could not tell them apart and shows neither. The
// long name and .profile do not fit 8.3 and drop out too, while OS/2 lists all six files as the
// host spells them.
TEST(DosForm, ListsOnlyEightThreeNamesInUpperCaseAndHidesCollisions) {
    TempDir c;
    c.write("sub/readme.txt", "");
    c.write("sub/Long File Name.txt", "");
    c.write("sub/.profile", "");
    c.write("sub/Same.c", "");
    c.write("sub/SAME.C", "");
    c.write("sub/ok", "");
    DosPlatform dos(fs_over(c));
    EXPECT_EQ(listed(dos.files(), "C:\\SUB\\*.*"), (std::vector<std::string>{".", "..", "OK", "README.TXT"}));
    Os2Platform os2(fs_over(c));
    EXPECT_EQ(listed(os2.files(), "C:\\SUB\\*.*"),
              (std::vector<std::string>{".", "..", ".profile", "Long File Name.txt", "SAME.C", "Same.c", "ok",
                                        "readme.txt"}));
}

TEST(Forms, MaskLeavesOutHiddenSystemAndDirectoriesItDoesNotName) {
    TempDir c;
    c.write("sub/plain", "");
    c.mkdir("sub/dir");
    DosPlatform dos(fs_over(c));
    // A mask of 0 still lets an ordinary file through; the directory goes, and with it "." and
    // "..", which are directories as well.
    auto s = dos.files().find_first("C:\\SUB\\*.*", 0x00);
    std::vector<std::string> n;
    for (FindEntry e; s->next(e);) n.push_back(e.name);
    EXPECT_EQ(n, (std::vector<std::string>{"PLAIN"}));
}

// DOS counts drives from A as 0 and OS/2 from A as 1, so C is 2 or 3 and E is 4 or 5. The same
// number 5 is therefore E to one form and F to the other.
TEST(Forms, DriveNumberingLabelsAndCurrentDirectory) {
    TempDir c, e;
    c.mkdir("Work");
    DosPlatform dos(fs_over(c, &e));
    Os2Platform os2(fs_over(c, &e));
    EXPECT_EQ(dos.files().current_drive(), 2);
    EXPECT_EQ(os2.files().current_drive(), 3);
    EXPECT_TRUE(dos.files().select_drive(4));
    EXPECT_TRUE(os2.files().select_drive(5));
    EXPECT_EQ(dos.files().volume_label(), "MY RAMKO");
    EXPECT_EQ(os2.files().volume_label(), "MY RAMKO");
    EXPECT_FALSE(dos.files().select_drive(5));  // F is not in the table
    // A refused selection leaves the current drive as it was.
    EXPECT_EQ(dos.files().current_drive(), 4);
    // Back to C, the drive without a label, which the checks of the label and current directory
    // below rely on.
    dos.files().select_drive(2);
    os2.files().select_drive(3);
    EXPECT_FALSE(dos.files().volume_label());
    EXPECT_TRUE(dos.files().change_dir("C:\\work"));
    EXPECT_TRUE(os2.files().change_dir("C:\\work"));
    // DOS reports the directory in upper case; OS/2 gives the host's spelling, Work, not the
    // "work" that was asked for.
    EXPECT_EQ(dos.files().current_dir(), "C:\\WORK");
    EXPECT_EQ(os2.files().current_dir(), "C:\\Work");
}

TEST(Forms, UniqueNamesAreReservedAndNeverShared) {
    TempDir c;
    c.write("aa.aaa", "taken");
    DosPlatform dos(fs_over(c));
    // The host's lower-case aa.aaa already occupies AA.AAA, so the search moves on to AAB. That
    // call leaves a file behind, which is why the next one gets AAC.
    EXPECT_EQ(dos.files().unique_name(), "AA.AAB");
    EXPECT_EQ(dos.files().unique_name(), "AA.AAC");
    EXPECT_TRUE(c.exists("AA.AAB"));
    Os2Platform os2(fs_over(c));
    char pid[8];
    // Six digits with leading zeros: process 1234567 gives "234567" and process 42 gives "000042".
    // When that name is taken, the first character becomes a letter, as in "a34567".
    std::snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
    EXPECT_EQ(os2.files().unique_name(), std::string(pid));
    std::string second = pid;
    second[0] = 'a';
    EXPECT_EQ(os2.files().unique_name(), second);
}

TEST(Forms, AReplacementIsReservedBesideTheFileUnderTheFormsName) {
    TempDir c;
    c.write("sub/aa.aaa", "taken");
    c.write("sub/m.mst", "old");
    // The link leads to a file that exists, so it is refused for being a link and not for a
    // missing target.
    symlink("m.mst", (c / "sub/link.mst").c_str());
    // Beside the file, not in the current directory.
    DosPlatform dos(fs_over(c));
    EXPECT_EQ(dos.files().reserve_replacement("C:\\SUB\\M.MST"), "C:\\SUB\\AA.AAB");
    EXPECT_EQ(dos.files().reserve_replacement("C:\\SUB\\NEW.MST"), "C:\\SUB\\AA.AAC");
    EXPECT_EQ(dos.files().reserve_replacement("C:\\SUB\\LINK.MST"), std::nullopt);
    Os2Platform os2(fs_over(c));
    char pid[8];
    std::snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
    EXPECT_EQ(os2.files().reserve_replacement("C:\\sub\\m.mst"), "C:\\sub\\" + std::string(pid));
    EXPECT_EQ(os2.files().reserve_replacement("C:\\sub\\link.mst"), std::nullopt);
    // Six entries: aa.aaa, m.mst, link.mst, the two DOS reservations and the OS/2 one. The refused
    // calls for the link left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c / "sub"), std::filesystem::directory_iterator()), 6);
    EXPECT_EQ(c.read("sub/m.mst"), "old");
}

TEST(Forms, TextFilesReadAndWriteInTextMode) {
    TempDir c;
    Os2Platform os2(fs_over(c));
    auto out = os2.files().open_text("C:\\OUT.TXT", OpenMode::Write);
    ASSERT_TRUE(out);
    out->write("one\ntwo\n");
    EXPECT_EQ(out->length(), 0);  // still in the stream's buffer
    EXPECT_TRUE(out->close());
    // Each newline becomes a carriage return and newline on disk, so eight characters make ten
    // bytes.
    EXPECT_EQ(c.read("OUT.TXT"), "one\r\ntwo\r\n");
    EXPECT_FALSE(os2.files().open_text("C:\\MISSING.TXT", OpenMode::Read));
    EXPECT_FALSE(os2.files().open_text("C:\\NODIR\\X.TXT", OpenMode::Write));
}

TEST(Forms, CopyReplacesTheTargetInBothForms) {
    TempDir c;
    c.write("m.mst", "master\r\n");
    c.write("AA.AAA", "old");
    DosPlatform dos(fs_over(c));
    dos.files().copy_file("C:\\M.MST", "C:\\AA.AAA");
    EXPECT_EQ(c.read("AA.AAA"), "master\r\n");
    EXPECT_EQ(dos.screen().row_text(1).substr(0, 24), "        1 file(s) copied");
    Os2Platform os2(fs_over(c));
    // New content in the source lets the second check tell the OS/2 copy from the DOS copy before
    // it.
    c.write("m.mst", "second");
    os2.files().copy_file("C:\\M.MST", "C:\\AA.AAA");
    EXPECT_EQ(c.read("AA.AAA"), "second");
}

// A working directory on no drive gives no start directory to name files
// in; one on a drive, at any depth, does.
TEST(Forms, AStartDirectoryOnlyWhereADriveHoldsTheWorkingDirectory) {
    TempDir c, elsewhere;
    c.mkdir("Work");
    host::DriveTable t;
    t[2] = host::Drive{c.path(), std::nullopt};
    for (const std::string& cwd : {c.path(), c / "Work", elsewhere.path(), elsewhere / "Work"}) {
        // True when the drive's host path is a prefix of cwd, so both the drive's root and Work
        // below it count. The table is passed by copy because every pass builds two file systems
        // from it.
        bool on_drive = cwd.rfind(c.path(), 0) == 0;
        DosPlatform dos(host::HostFs(t, cwd));
        Os2Platform os2(host::HostFs(t, cwd));
        EXPECT_EQ(dos.files().start_dir_is_working_dir(), on_drive) << cwd;
        EXPECT_EQ(os2.files().start_dir_is_working_dir(), on_drive) << cwd;
    }
}

// A host path names something that exists, a link to nothing included;
// texts of option letters name nothing.
TEST(Forms, HostPathsAreThoseThatExist) {
    TempDir c;
    c.write("T/KEEP.TXT", "keep");
    // The link's target is never created, so LINK passes only if the link itself is looked at and
    // not what it leads to.
    symlink((c / "nowhere").c_str(), (c / "LINK").c_str());
    Os2Platform os2(fs_over(c));
    for (const std::string& path : {c / "T", c / "T/", c / "T/KEEP.TXT", c / "LINK", c / "T/../T"})
        EXPECT_TRUE(os2.files().names_host_path(path)) << path;
    // The second text goes on below a plain file, which cannot hold X. The third starts with a
    // slash like a host path but is a run of option letters.
    for (const std::string& text : {c / "MISSING", c / "T/KEEP.TXT/X", std::string("/S/D/T/A/W/R/B")})
        EXPECT_FALSE(os2.files().names_host_path(text)) << text;
}

// Each operand is judged by itself; here the first needs quotes for its blank and the second for
// its tab.
TEST(DosForm, CopyCommandQuotesAnOperandWithABlankOrATabAsTypeDoes) {
    EXPECT_EQ(dos_copy_command("C:\\A.MST", "E:\\AA.AAA"), "COPY C:\\A.MST E:\\AA.AAA");
    EXPECT_EQ(dos_copy_command("C:\\MY DIR\\A.MST", "E:\\A\tB"), "COPY \"C:\\MY DIR\\A.MST\" \"E:\\A\tB\"");
}

}  // namespace
}  // namespace travo
