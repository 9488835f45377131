#include "platform/host/read_ahead.h"

#include "platform/host/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <chrono>
#include <set>
#include <thread>

#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

std::vector<std::string> names_of(const Listing& l) {
    std::vector<std::string> n;
    for (const ListedEntry& e : l.entries) n.emplace_back(l.name(e));
    return n;
}

// Until the workers have read everything queued, however loaded the machine.
void settle(ReadAhead& ahead) {
    for (int i = 0; i < 1000 && ahead.unread() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ahead.unread(), 0u);
}

// By default the cores of the affinity mask but the walk's and the master
// file reader's, at least 1 and at most 8.
TEST(ReadAhead, TheDefaultThreadsFillFourCoresAndLeaveTwoOfMoreToTheSerialThreads) {
    const std::pair<long, int> cases[] = {{0, 1}, {1, 1}, {2, 2},  {3, 3},  {4, 4}, {5, 4},
                                          {6, 4}, {7, 5}, {10, 8}, {15, 8}, {64, 8}};
    for (const auto& [cores, threads] : cases) EXPECT_EQ(threads_for_cores(cores), threads) << cores << " cores";
}

TEST(ReadAhead, TheDefaultThreadsFollowTheAffinityMask) {
    const char* set = std::getenv("TRAVO_THREADS");
    const std::string saved_env = set ? set : "";
    unsetenv("TRAVO_THREADS");
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(read_ahead_threads(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(read_ahead_threads(), threads_for_cores(CPU_COUNT(&saved)));
    setenv("TRAVO_THREADS", "3", 1);
    EXPECT_EQ(read_ahead_threads(), 3);
    if (set)
        setenv("TRAVO_THREADS", saved_env.c_str(), 1);
    else
        unsetenv("TRAVO_THREADS");
}

TEST(ReadAhead, HandsOverEachListingOnlyForItsOwnDirectory) {
    TempDir t;
    t.write("a/x", "");
    t.write("b/y", "");
    t.mkdir("c");
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a", t / "b"});
    settle(ahead);
    EXPECT_FALSE(ahead.take(t / "c"));  // never expected: the walk reads it
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b && b->listing);
    EXPECT_EQ(names_of(*b->listing), (std::vector<std::string>{".", "..", "y"}));
    EXPECT_EQ(b->key, (WalkKey{top[0], 1}));
    EXPECT_FALSE(ahead.take(t / "a"));  // passed by: dropped
    ahead.stop();
    EXPECT_FALSE(ahead.take(t / "b"));
}

TEST(ReadAhead, ReadsOnDownWithoutTheWalk) {
    TempDir t;
    t.write("a/b/c/d/f", "");
    ReadAhead ahead(3, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a"});
    settle(ahead);
    // Only "a" was expected: the workers found everything below it.
    for (const char* dir : {"a", "a/b", "a/b/c", "a/b/c/d"}) {
        auto got = ahead.take(t / dir);
        ASSERT_TRUE(got && got->listing) << dir;
        EXPECT_TRUE(got->queued_below) << dir;
    }
    EXPECT_FALSE(ahead.take(t / "a"));  // taken already
}

// Listings read right after the one the walk asks for come with it: they
// keep the walk's order, a directory nothing expected leaves them, one
// farther on passes the nearer by, and a restart drops them with the rest.
TEST(ReadAhead, ListingsTakenAheadKeepTheWalksOrder) {
    TempDir t;
    for (const char* d : {"a", "b", "c", "d", "e"}) t.write(std::string(d) + "/f", "");
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a", t / "b", t / "c", t / "d", t / "e"});
    settle(ahead);
    ASSERT_TRUE(ahead.take(t / "a"));
    EXPECT_FALSE(ahead.take(t / "x"));
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b && b->listing);
    EXPECT_EQ(b->key, (WalkKey{top[0], 1}));
    EXPECT_EQ(names_of(*b->listing), (std::vector<std::string>{".", "..", "f"}));
    auto d = ahead.take(t / "d");
    ASSERT_TRUE(d && d->listing);
    EXPECT_EQ(d->key, (WalkKey{top[0], 3}));
    EXPECT_FALSE(ahead.take(t / "c"));
    ahead.restart();
    EXPECT_FALSE(ahead.take(t / "e"));
    ahead.stop();
}

// A listing the walk is done with goes back to the worker that read it,
// which reads its next directory into that room: what a worker allocates the
// walk does not free.
TEST(ReadAhead, AListingTakenGoesBackToTheWorkerThatReadIt) {
    TempDir t;
    t.write("a/x", "");
    t.write("b/y", "");
    ReadAhead ahead(1, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a"});
    settle(ahead);
    auto a = ahead.take(t / "a");
    ASSERT_TRUE(a && a->listing && a->listing->home);
    const std::shared_ptr<SpareListings> home = a->listing->home;
    give_back(std::move(*a->listing));
    ahead.expect(top, {t / "b"}, 1);
    settle(ahead);
    Listing spare;
    EXPECT_FALSE(home->take(spare));  // the worker took it back for "b"
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b && b->listing);
    EXPECT_EQ(names_of(*b->listing), (std::vector<std::string>{".", "..", "y"}));
    EXPECT_EQ(b->listing->home, home);
    ahead.stop();
}

TEST(ReadAhead, TheNearestComeFirstAndARestartDropsEverything) {
    TempDir t;
    t.mkdir("a/a1");
    t.mkdir("b");
    ReadAhead ahead(1, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a", t / "b"});
    settle(ahead);
    // "a/a1" lies between "a" and "b" in the walk: taking "b" passes it by.
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b && b->listing);
    EXPECT_FALSE(ahead.take(t / "a/a1"));
    ahead.expect(top, {t / "a"});
    ahead.restart();
    EXPECT_FALSE(ahead.take(t / "a"));
}

// A directory no worker has begun is the walk's to read at once: with no
// worker at all, a take that waited would never return.
TEST(ReadAhead, TheWalkReadsItselfADirectoryNoWorkerHasBegun) {
    TempDir t;
    t.mkdir("a");
    t.mkdir("b/c");
    ReadAhead ahead(0, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a", t / "b"});
    EXPECT_EQ(ahead.unread(), 2u);
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->key, (WalkKey{top[0], 1}));
    EXPECT_FALSE(b->listing);       // the walk reads it
    EXPECT_FALSE(b->queued_below);  // and tells what lies below
    EXPECT_EQ(ahead.unread(), 0u);  // "a" passed by, "b" taken
    ahead.expect(b->key, {t / "b/c"});
    auto c = ahead.take(t / "b/c");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->key, (WalkKey{top[0], 1, 0}));
    EXPECT_FALSE(c->listing);
}

TEST(ReadAhead, GivesTheListingTheWalkWouldReadItself) {
    TempDir t;
    for (int i = 0; i < 50; ++i) t.write("d/f" + std::to_string(i), std::string(static_cast<size_t>(i), 'x'));
    t.write("d/a b", "");
    t.write("d/no:colon", "");
    t.write("d/Twin", "");
    t.write("d/twin", "");
    t.mkdir("d/sub");
    for (NameRule rule : {os2_name_rule(), dos_name_rule()}) {
        ReadAhead ahead(4, rule, read_pseudo_fs());
        ahead.expect(ahead.restart(), {t / "d"});
        settle(ahead);
        auto got = ahead.take(t / "d");
        ASSERT_TRUE(got && got->listing);
        // The directory read here by other means, in the host's order: the
        // colon never offered; the twins not where names are 8.3 (a blank
        // inside a name is, in both forms).
        const std::set<std::string> left_out =
            rule.twins_hidden ? std::set<std::string>{"no:colon", "Twin", "twin"} : std::set<std::string>{"no:colon"};
        std::vector<std::string> expected = {". 0", ".. 0"};
        DIR* d = opendir((t / "d").c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || left_out.count(name)) continue;
            struct stat st;
            ASSERT_EQ(lstat((t / ("d/" + name)).c_str(), &st), 0);
            expected.push_back(name + " " + std::to_string(S_ISDIR(st.st_mode) ? 0 : st.st_size));
        }
        closedir(d);
        std::vector<std::string> names_and_sizes;
        for (const ListedEntry& e : got->listing->entries)
            names_and_sizes.push_back(std::string(got->listing->name(e)) + " " + std::to_string(e.size));
        EXPECT_EQ(names_and_sizes, expected);
        EXPECT_EQ(got->listing->hidden, static_cast<long>(left_out.size()));
        struct stat self, sub;
        ASSERT_EQ(stat((t / "d").c_str(), &self), 0);
        ASSERT_EQ(stat((t / "d/sub").c_str(), &sub), 0);
        EXPECT_EQ(got->listing->identity, (DirIdentity{self.st_dev, self.st_ino}));
        EXPECT_EQ(
            got->listing->subdirs,
            (std::vector<std::pair<std::string, DirIdentity>>{{t / "d/sub", DirIdentity{sub.st_dev, sub.st_ino}}}));
    }
}

TEST(ReadAhead, QueuesNothingBelowTheLongestPathTheWalkNames) {
    TempDir t;
    t.mkdir("a/bb/ccc");
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a"}, 0, (t / "a/bb").size());
    settle(ahead);
    auto a = ahead.take(t / "a");
    ASSERT_TRUE(a && a->listing);
    auto b = ahead.take(t / "a/bb");
    ASSERT_TRUE(b && b->listing);
    EXPECT_FALSE(ahead.take(t / "a/bb/ccc"));  // too long a path: never read ahead
}

// A walk that says where it goes (a compare following a reversed master)
// finds each directory read, in whatever order it comes; the listings no
// longer decide what is read.
TEST(ReadAhead, HintsInReverseAreReadInTheirOrder) {
    TempDir t;
    t.write("a/x", "");
    t.write("b/b1/y", "");
    t.mkdir("c d");
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    ahead.hint_root(t.path());
    ahead.hint({"c d", "b"});
    ahead.hint({"b\\b1", "a"});
    settle(ahead);
    ASSERT_TRUE(ahead.hinted());
    ahead.listed(t / "a", std::nullopt, {t / "a/under"}, SIZE_MAX);  // queues nothing now
    EXPECT_EQ(ahead.unread(), 0u);
    const std::pair<const char*, std::vector<std::string>> walk[] = {
        {"c d", {".", ".."}}, {"b", {".", "..", "b1"}}, {"b/b1", {".", "..", "y"}}, {"a", {".", "..", "x"}}};
    for (const auto& [dir, names] : walk) {
        auto got = ahead.take(t / dir);
        ASSERT_TRUE(got && got->listing) << dir;
        EXPECT_EQ(names_of(*got->listing), names) << dir;
        EXPECT_FALSE(got->queued_below) << dir;
    }
    EXPECT_EQ(ahead.unread(), 0u);
}

// What a hint names is opened from the root a component at a time, no link
// followed: a link, a path through one, a missing directory and a name the
// rule does not hold are dropped, and the walk reads those itself.
TEST(ReadAhead, AHintThroughALinkOrToNothingIsDropped) {
    TempDir t;
    t.write("outside/deep/secret", "");
    t.write("root/x/f", "");
    ASSERT_EQ(symlink("../outside", (t / "root/l").c_str()), 0);
    const int root = ::open((t / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    for (bool at_once : {true, false}) {
        for (const char* refused : {"l", "l/deep", "gone", "../outside", "x/f", ""})
            EXPECT_EQ(open_below(root, refused, at_once), -1) << refused << " " << at_once;
        const int x = open_below(root, "x", at_once);
        EXPECT_GE(x, 0);
        if (x >= 0) ::close(x);
    }
    ::close(root);
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    ahead.hint({"x"});  // no root told yet: nothing to read it by
    EXPECT_FALSE(ahead.hinted());
    ahead.hint_root(t / "root");
    ahead.hint({"gone", "l", "l\\deep", "no:colon", "x"});
    settle(ahead);
    for (const char* dropped : {"root/gone", "root/l", "root/l/deep", "root/no:colon"})
        EXPECT_FALSE(ahead.take(t / dropped)) << dropped;
    auto x = ahead.take(t / "root/x");
    ASSERT_TRUE(x && x->listing);
    EXPECT_EQ(names_of(*x->listing), (std::vector<std::string>{".", "..", "f"}));
}

// Where the hints give way (a form whose names the host may spell in
// another case), the first that does not open ends them: the listings say
// where the walk goes from there, and later hints are not taken.
TEST(ReadAhead, HintsThatGiveWayEndAtTheFirstThatDoesNotOpen) {
    TempDir t;
    t.write("root/sub/f", "");
    ReadAhead ahead(2, dos_name_rule(), read_pseudo_fs());
    ahead.hint_root(t / "root", true);
    ahead.hint({"SUB"});
    settle(ahead);
    EXPECT_FALSE(ahead.take(t / "root/SUB"));
    EXPECT_FALSE(ahead.hinted());
    ahead.hint({"sub"});
    EXPECT_FALSE(ahead.hinted());
    EXPECT_EQ(ahead.unread(), 0u);
}

}  // namespace
}  // namespace travo::host
