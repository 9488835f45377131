#include "platform/host/read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

std::vector<std::string> names_of(const Listing& l) {
    std::vector<std::string> n;
    for (const FindEntry& e : l.entries) n.push_back(e.name);
    return n;
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

TEST(ReadAhead, HandsOverEachListingOnlyForItsOwnDirectory) {
    TempDir t;
    t.write("a/x", "");
    t.write("b/y", "");
    t.mkdir("c");
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a", t / "b"});
    settle();                           // both read by now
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
    settle();
    // Only "a" was expected: the workers found everything below it.
    for (const char* dir : {"a", "a/b", "a/b/c", "a/b/c/d"}) {
        auto got = ahead.take(t / dir);
        ASSERT_TRUE(got && got->listing) << dir;
        EXPECT_TRUE(got->queued_below) << dir;
    }
    EXPECT_FALSE(ahead.take(t / "a"));  // taken already
}

TEST(ReadAhead, TheNearestComeFirstAndARestartDropsEverything) {
    TempDir t;
    t.mkdir("a/a1");
    t.mkdir("b");
    ReadAhead ahead(1, os2_name_rule(), read_pseudo_fs());
    const WalkKey top = ahead.restart();
    ahead.expect(top, {t / "a", t / "b"});
    settle();
    // "a/a1" lies between "a" and "b" in the walk: taking "b" passes it by.
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b && b->listing);
    EXPECT_FALSE(ahead.take(t / "a/a1"));
    ahead.expect(top, {t / "a"});
    ahead.restart();
    EXPECT_FALSE(ahead.take(t / "a"));
}

TEST(ReadAhead, GivesTheListingTheWalkWouldReadItself) {
    TempDir t;
    for (int i = 0; i < 50; ++i) t.write("d/f" + std::to_string(i), std::string(static_cast<size_t>(i), 'x'));
    t.write("d/a b", "");
    t.write("d/no:colon", "");
    t.mkdir("d/sub");
    for (NameRule rule : {os2_name_rule(), dos_name_rule()}) {
        ReadAhead ahead(4, rule, read_pseudo_fs());
        ahead.expect(ahead.restart(), {t / "d"});
        auto got = ahead.take(t / "d");
        DosTimeCache times;
        Listing own = list_dir(t / "d", rule, read_pseudo_fs(), true, times);
        ASSERT_TRUE(got);
        if (got->listing) {
            EXPECT_EQ(names_of(*got->listing), names_of(own));
            EXPECT_EQ(got->listing->hidden, own.hidden);
            EXPECT_EQ(got->listing->identity, own.identity);
            EXPECT_EQ(got->listing->subdirs, own.subdirs);
        }
        EXPECT_EQ(own.subdirs.size(), 1u);
        EXPECT_GE(own.hidden, 1);
    }
}

}  // namespace
}  // namespace travo::host
