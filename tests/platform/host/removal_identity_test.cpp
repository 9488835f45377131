// A removal below a root deletes the entry the listing saw, and only while
// it still is that entry; the run's own files and another run's are kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/master_format.h"
#include "platform/host/host_fs.h"
#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

// Drive slots count from A as 0, so slot 2 is the C: of the paths below. Each call builds a new
// HostFs over the same directory, and what one has listed is not counted on for another, so the
// tests list the root again for each.
HostFs fs_over(const TempDir& c) {
    DriveTable t;
    t[2] = Drive{c.path(), std::nullopt};
    return HostFs(std::move(t), c.path(), os2_name_rule());
}

// A removal goes only through directories listed, the root first.
void list_root(HostFs& fs) {
    std::vector<HostEntry> root;
    EXPECT_TRUE(fs.list("C:\\", root));
}

// What the listing of dir gave for name, as the tree keeps it.
ListedFile listed(HostFs& fs, const std::string& dir, const std::string& name) {
    std::vector<HostEntry> entries;
    EXPECT_TRUE(fs.list(dir, entries));
    // The name must match exactly. A miss gives an empty record and a failure that does not stop
    // the test: FAIL() returns without a value and cannot stand in a function that returns one.
    for (const HostEntry& e : entries)
        if (e.name == name) return ListedFile{e.id, e.size, date_number(e.date), time_number(e.time)};
    ADD_FAILURE() << name << " not listed in " << dir;
    return {};
}

// What happens to the tree between the listing and the removal. A plain function pointer takes
// only lambdas without captures, so the directory, a new one for each case, comes in as an
// argument.
struct Change {
    const char* what;
    void (*apply)(const TempDir& c);
};

TEST(RemovalIdentity, AFileChangedSinceItWasListedIsNotDeleted) {
    const Change changes[] = {
        {"a recorded file renamed onto the extra's name",
         [](const TempDir& c) { ASSERT_EQ(rename((c / "t/recorded.txt").c_str(), (c / "t/extra.txt").c_str()), 0); }},
        {"another file of the same size and time renamed onto the extra's name",
         [](const TempDir& c) {
             // The same five bytes as the extra, and below its times as well: size and time agree
             // with the listing, and only the file's identity can tell the two apart.
             c.write("t/twin.txt", "extra");
             struct stat st;
             // The times are read before the rename, while the name still leads to the listed
             // file.
             ASSERT_EQ(lstat((c / "t/extra.txt").c_str(), &st), 0);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, (c / "t/twin.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
             ASSERT_EQ(rename((c / "t/twin.txt").c_str(), (c / "t/extra.txt").c_str()), 0);
         }},
        {"the extra written again, longer", [](const TempDir& c) { c.write("t/extra.txt", "written again since"); }},
        {"the extra's time set back",
         [](const TempDir& c) {
             // UTIME_OMIT leaves the access time alone. Inode and size stay as listed, so this
             // case rests on the modification time.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, (c / "t/extra.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
         }},
    };
    for (const Change& change : changes) {
        TempDir c;
        c.write("t/recorded.txt", "recorded content");
        c.write("t/extra.txt", "extra");
        HostFs fs = fs_over(c);
        list_root(fs);
        ListedFile seen = listed(fs, "C:\\t", "extra.txt");
        change.apply(c);
        // Read after the change and before the removal: a refusal must leave the changed file in
        // place, not the one listed.
        std::string before = c.read("t/extra.txt");
        EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "extra.txt", &seen), Removal::Changed) << change.what;
        EXPECT_EQ(c.read("t/extra.txt"), before) << change.what;
    }
}

TEST(RemovalIdentity, EveryRefusalTellsItsOwnReason) {
    TempDir c;
    c.write("t/read-only.txt", "kept");
    // On Linux unlinking asks for write permission on the directory, not on the file, so the host
    // alone would let this file go. The refusal has to come from the remover's own look at the
    // mode.
    chmod((c / "t/read-only.txt").c_str(), 0444);
    c.write("t/changed.txt", "listed");
    c.write("t/way/below.txt", "below");
    c.mkdir("t/swapped");
    c.write("t/swapped/x.txt", "x");
    c.mkdir("elsewhere");
    c.write("elsewhere/x.txt", "outside");
    HostFs fs = fs_over(c);
    std::vector<HostEntry> entries;
    fs.list("C:\\", entries);
    ListedFile changed = listed(fs, "C:\\t", "changed.txt");
    ListedFile x = listed(fs, "C:\\t\\swapped", "x.txt");
    // Both listings are taken by now. What follows makes them stale: one file is rewritten, and
    // one directory on the way is replaced.
    c.write("t/changed.txt", "written again since");
    // The listed directory moves away and a link takes its name, leading to another directory that
    // also holds an x.txt. A removal that followed the link would delete a file outside the root.
    ASSERT_EQ(rename((c / "t/swapped").c_str(), (c / "t/gone").c_str()), 0);
    ASSERT_EQ(symlink((c / "elsewhere").c_str(), (c / "t/swapped").c_str()), 0);
    struct Case {
        const char* relative;
        const ListedFile* seen;
        Removal removal;
        Refusal why;
    };
    // An empty record, taken from no listing. The cases that use it must be refused for their own
    // reason and not as changed: read-only.txt has four bytes and does not fit the record, yet
    // ReadOnly is expected.
    const ListedFile any{};
    const Case cases[] = {
        {"read-only.txt", &any, Removal::Failed, Refusal::ReadOnly},
        {"changed.txt", &changed, Removal::Changed, Refusal::ChangedSinceListed},
        {"none.txt", &any, Removal::Failed, Refusal::Gone},
        {"..\\elsewhere\\x.txt", &any, Removal::Failed, Refusal::NameNotHeld},
        {"nowhere\\x.txt", &any, Removal::Failed, Refusal::WayGone},
        {"swapped\\x.txt", &x, Removal::Failed, Refusal::WayNotDirectory},
        {"way", &any, Removal::Failed, Refusal::KindChanged},
    };
    for (const Case& k : cases) {
        // New for each case, so that a reason left by the case before cannot pass for this one.
        Refused why;
        EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", k.relative, k.seen, &why), k.removal) << k.relative;
        EXPECT_EQ(why.why, k.why) << k.relative << ": " << refusal_text(why);
    }
    Refused why;
    // Here the root of the removal is missing. That is told apart from WayGone above, where the
    // root is there but a directory between it and the file is not.
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\NONE", "x.txt", &any, &why), Removal::Failed);
    EXPECT_EQ(why.why, Refusal::RootGone);
    EXPECT_EQ(refusal_text(Refused{Refusal::ReadOnly, 0}), "it is read-only");
    EXPECT_TRUE(c.exists("t/read-only.txt"));
    EXPECT_TRUE(c.exists("elsewhere/x.txt"));
}

// The counterpart of the refusals: a remover that refused everything would pass the two tests
// above but not this one.
TEST(RemovalIdentity, TheFileAsListedIsDeleted) {
    TempDir c;
    c.write("t/extra.txt", "extra");
    HostFs fs = fs_over(c);
    list_root(fs);
    ListedFile seen = listed(fs, "C:\\t", "extra.txt");
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "extra.txt", &seen), Removal::Removed);
    EXPECT_FALSE(c.exists("t/extra.txt"));
}

TEST(RemovalIdentity, WhatPredatesTheMasterFileIsKeptAndWhatCameAfterGoes) {
    TempDir c;
    c.write("t/old.txt", "there before");
    c.write("t/edited.txt", "there before, written again since");
    c.mkdir("t/olddir");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past a coarse clock tick
    c.write("M.MST", "master");
    // Its time cut to a whole second, as ext2 stores it (two on FAT): what
    // was made in the moment before still predates it.
    struct stat m;
    ASSERT_EQ(stat((c / "M.MST").c_str(), &m), 0);
    // For example, a master written at 12.7 s now says 12.0, while old.txt, made at 12.6, bears
    // the later time. Only the margin still counts it as older.
    const timespec whole[2] = {{m.st_mtim.tv_sec, 0}, {m.st_mtim.tv_sec, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c / "M.MST").c_str(), whole, 0), 0);
    // Past the margin the rule gives that: what is made now came after.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * kKeepMarginSeconds + 300));
    // With a margin of m seconds the limit in that example is 12 + m. This file is made no sooner
    // than 12.7 + m + 0.3, which is past it. The extra 300 ms matter when the master's time had no
    // fraction to cut.
    c.write("t/new.txt", "added since");
    c.write("t/edited.txt", "written again");
    // Listed after the last write, so the records fit the files and a refusal below comes from
    // their age, not from a change since the listing.
    HostFs fs = fs_over(c);
    list_root(fs);
    ListedFile old_file = listed(fs, "C:\\t", "old.txt");
    ListedFile new_file = listed(fs, "C:\\t", "new.txt");
    ListedFile edited = listed(fs, "C:\\t", "edited.txt");
    ASSERT_TRUE(fs.remover().keep_entries_older_than("C:\\M.MST"));
    EXPECT_EQ(fs.remover().removal_verdict("C:\\t", "old.txt", false, &old_file), Removal::Predates);
    // The verdict deletes nothing: the same file is still there for the real removal three lines
    // on.
    EXPECT_EQ(fs.remover().removal_verdict("C:\\t", "new.txt", false, &new_file), Removal::Removed);
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "old.txt", &old_file), Removal::Predates);
    EXPECT_EQ(fs.remover().remove_dir_beneath("C:\\t", "olddir"), Removal::Predates);
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "new.txt", &new_file), Removal::Removed);
    // Written again in place, the file is still the one that was there: kept
    // where the file system tells when an inode was made.
    struct statx sx;
    // Success alone is not enough: statx also returns 0 where the file system records no birth
    // time, and then leaves the bit out of stx_mask.
    const bool births =
        statx(AT_FDCWD, (c / "t/edited.txt").c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME);
    // Without a birth time the earlier of modification and change time counts. The rewrite moved
    // both past the limit, so the file then passes for a new one.
    EXPECT_EQ(fs.remover().delete_file_beneath("C:\\t", "edited.txt", &edited),
              births ? Removal::Predates : Removal::Removed);
    EXPECT_TRUE(c.exists("t/old.txt"));
    EXPECT_TRUE(c.exists("t/olddir"));
    // A master file whose time cannot be read keeps everything.
    HostFs blind = fs_over(c);
    list_root(blind);
    ListedFile again = listed(blind, "C:\\t", "old.txt");
    // A failed call is not the same as no call. Without one, a file that fits its listing is
    // deleted, as in TheFileAsListedIsDeleted; after this one old.txt is kept, even if the caller
    // ignores the result.
    EXPECT_FALSE(blind.remover().keep_entries_older_than("C:\\NONE.MST"));
    EXPECT_EQ(blind.remover().delete_file_beneath("C:\\t", "old.txt", &again), Removal::Predates);
}

// A master file touched back, or copied keeping an older time, still keeps
// what was there when it says it was made.
TEST(RemovalIdentity, AMasterFileTouchedBackKeepsWhatWasThereWhenItWasMade) {
    TempDir c;
    c.write("t/old.txt", "there before");
    c.write("M.MST", "master");
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c / "M.MST").c_str(), hour_ago, 0), 0);
    HostFs fs = fs_over(c);
    list_root(fs);
    ListedFile old_file = listed(fs, "C:\\t", "old.txt");
    ASSERT_TRUE(fs.remover().keep_entries_older_than("C:\\M.MST"));
    // Going by the file's time alone, old.txt is an hour younger than the master and would be
    // deleted. This is the wrong answer that the told time below prevents.
    EXPECT_EQ(fs.remover().removal_verdict("C:\\t", "old.txt", false, &old_file), Removal::Removed);
    // Taken after old.txt was written, and from the clock that file times follow, so it is no
    // earlier than the file's own time.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    HostFs told = fs_over(c);
    list_root(told);
    ListedFile seen = listed(told, "C:\\t", "old.txt");
    ASSERT_TRUE(told.remover().keep_entries_older_than("C:\\M.MST", now));
    EXPECT_EQ(told.remover().removal_verdict("C:\\t", "old.txt", false, &seen), Removal::Predates);
}

// On an overlay a rename copies a lower layer's file up to a new inode with
// a new birth time; the modification time it keeps still tells the file was
// there when the master file was written.
TEST(RemovalIdentity, AFileRenamedOnAnOverlayIsStillOlderThanTheMasterFile) {
    TempDir top;
    // Written into the lower directory before the mount, so that the rename later has to copy it
    // up.
    top.write("lower/t/recorded.txt", "recorded");
    for (const char* d : {"upper", "work", "merged"}) top.mkdir(d);
    const std::string options =
        "lowerdir=" + (top / "lower") + ",upperdir=" + (top / "upper") + ",workdir=" + (top / "work");
    if (mount("overlay", (top / "merged").c_str(), "overlay", 0, options.c_str()) != 0) {
        // Only a caller without root rights may skip. For root a failed mount fails the test, so
        // that it cannot drop out unnoticed.
        if (geteuid() == 0) FAIL() << "root cannot mount an overlay here: " << std::strerror(errno);
        GTEST_SKIP() << "only root mounts an overlay";
    }
    // Declared after top, so it is destroyed first and the overlay is gone before the directory is
    // cleared, also when an ASSERT returns early. MNT_DETACH works even while something there is
    // still open.
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{top / "merged"};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    top.write("merged/M.MST", "master");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * kKeepMarginSeconds + 300));
    // Done past the margin, so the new inode's birth time is later than the limit, and a rule that
    // went by birth time alone would delete the file.
    ASSERT_EQ(rename((top / "merged/t/recorded.txt").c_str(), (top / "merged/t/renamed.txt").c_str()), 0);
    top.write("merged/t/new.txt", "added since");
    DriveTable t;
    t[2] = Drive{top / "merged", std::nullopt};
    HostFs fs(std::move(t), top / "merged", os2_name_rule());
    list_root(fs);
    ListedFile renamed = listed(fs, "C:\\t", "renamed.txt");
    ListedFile added = listed(fs, "C:\\t", "new.txt");
    ASSERT_TRUE(fs.remover().keep_entries_older_than("C:\\M.MST"));
    EXPECT_EQ(fs.remover().removal_verdict("C:\\t", "renamed.txt", false, &renamed), Removal::Predates);
    EXPECT_EQ(fs.remover().removal_verdict("C:\\t", "new.txt", false, &added), Removal::Removed);
}

// Where no birth time is recorded, a rename (which sets the change time)
// does not make a recorded file look new: its modification time stays.
TEST(RemovalIdentity, WithoutABirthTimeARenamedFileCountsFromItsModificationTime) {
    struct stat st {};
    st.st_mtim = {1000, 0};
    st.st_ctim = {2000, 0};
    // A file written at 1000 and renamed at 2000 counts from 1000. With the modification time set
    // ahead to 3000, the change time of 2000 is the earlier and counts. A birth time of 1500 goes
    // before both.
    EXPECT_EQ(made_time(std::nullopt, st).tv_sec, 1000);
    st.st_mtim = {3000, 0};
    EXPECT_EQ(made_time(std::nullopt, st).tv_sec, 2000);
    EXPECT_EQ(made_time(timespec{1500, 0}, st).tv_sec, 1500);
}

TEST(RemovalIdentity, AFileWrittenIsHeldLockedAndAnotherRunsLockedFileIsKept) {
    TempDir c;
    HostFs fs = fs_over(c);
    // The lock lasts as long as this handle, so out must live until the last check.
    auto out = fs.access().open("C:\\OUT.TXT", OpenMode::Write);
    ASSERT_NE(out, nullptr);
    // A flock belongs to the open file, not to the process, so a second open here meets the lock
    // as another run would. Even a shared lock is refused, which shows that the one held is
    // exclusive; LOCK_NB keeps the probe from waiting.
    int probe = open((c / "OUT.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0) << "the report is not held locked";
    // A second writer of the same file is refused while the first holds it.
    EXPECT_EQ(fs_over(c).access().open("C:\\OUT.TXT", OpenMode::Write), nullptr);
    close(probe);
    HostFs other = fs_over(c);
    ListedFile seen = listed(other, "C:\\", "OUT.TXT");
    EXPECT_EQ(other.remover().delete_file_beneath("C:\\", "OUT.TXT", &seen), Removal::InUse);
    EXPECT_TRUE(c.exists("OUT.TXT"));
}

TEST(RemovalIdentity, WorkingFilesLeaveTheirDirectorysTimesAsTheyWere) {
    TempDir r;
    r.mkdir("ram");
    // Creating or deleting an entry sets its directory's modification time. Starting from a time
    // long past, a single change not put back shows at once.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (r / "ram").c_str(), old, 0), 0);
    DriveTable t;
    t[17] = Drive{r / "ram", std::string("RAMKO")};
    HostFs fs(std::move(t), r.path(), dos_name_rule());
    auto mtime = [&] {
        struct stat st;
        stat((r / "ram").c_str(), &st);
        return st.st_mtime;
    };
    ASSERT_EQ(fs.reservations().create_exclusive("R:\\AA.AAA"), 0);
    EXPECT_EQ(mtime(), 1000000000);
    ASSERT_EQ(fs.delete_file("R:\\AA.AAA"), 0);
    EXPECT_EQ(mtime(), 1000000000);
    ASSERT_EQ(fs.reservations().create_exclusive("R:\\AA.AAB"), 0);
    // AA.AAA was deleted above, so AA.AAB is the one reservation left over.
    EXPECT_EQ(fs.reservations().remove_leftover_reservations().size(), 1u);
    EXPECT_EQ(mtime(), 1000000000);
}

TEST(RemovalIdentity, TheRunsOwnFileIsTheOneALinkLeadsTo) {
    TempDir c;
    c.write("t/M.MST", "master");
    ASSERT_EQ(symlink((c / "t/M.MST").c_str(), (c / "LINK.MST").c_str()), 0);
    c.write("t/COPY.MST", "master");
    HostFs fs = fs_over(c);
    // The two arguments are not alike: a link is followed in the second but not in the first, so
    // swapping them turns the answer to false.
    EXPECT_TRUE(fs.access().same_file("C:\\t\\M.MST", "C:\\LINK.MST"));
    EXPECT_FALSE(fs.access().same_file("C:\\LINK.MST", "C:\\t\\M.MST"));  // the link itself is not the file
    EXPECT_EQ(fs.access().file_id("C:\\LINK.MST"), fs.access().file_id("C:\\t\\M.MST"));
    EXPECT_TRUE(fs.access().same_bytes("C:\\t\\COPY.MST", "C:\\LINK.MST"));
    // Still six bytes, with only the last one different, so comparing sizes would not be enough.
    c.write("t/COPY.MST", "mastex");
    EXPECT_FALSE(fs.access().same_bytes("C:\\t\\COPY.MST", "C:\\LINK.MST"));
    EXPECT_FALSE(fs.access().same_bytes("C:\\LINK.MST", "C:\\t\\M.MST"));  // a link is no copy
}

}  // namespace
}  // namespace travo::host
