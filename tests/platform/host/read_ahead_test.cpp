#include "platform/host/read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace travo::host {
namespace {

using test::TempDir;

std::vector<std::string> names_of(const RawListing& l) {
    std::vector<std::string> n;
    for (const RawEntry& e : l.entries) n.push_back(e.name);
    return n;
}

TEST(ReadAhead, HandsOverEachListingOnlyForItsOwnDirectory) {
    TempDir t;
    t.write("a/x", "");
    t.write("b/y", "");
    t.mkdir("c");
    ReadAhead ahead(2, os2_name_rule(), read_pseudo_fs());
    ahead.expect({t / "a", t / "b"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both read by now
    EXPECT_FALSE(ahead.take(t / "c"));                              // never expected: the walk reads it
    auto b = ahead.take(t / "b");
    ASSERT_TRUE(b);
    EXPECT_EQ(names_of(*b), std::vector<std::string>{"y"});
    EXPECT_FALSE(ahead.take(t / "a"));  // passed by: dropped
    ahead.stop();
    EXPECT_FALSE(ahead.take(t / "b"));
}

TEST(ReadAhead, GivesTheListingTheWalkWouldReadItself) {
    TempDir t;
    for (int i = 0; i < 50; ++i) t.write("d/f" + std::to_string(i), std::string(static_cast<size_t>(i), 'x'));
    t.write("d/a b", "");
    t.write("d/no:colon", "");
    ReadAhead ahead(4, os2_name_rule(), read_pseudo_fs());
    ahead.expect({t / "d"});
    auto got = ahead.take(t / "d");
    RawListing own = read_dir(t / "d", os2_name_rule(), read_pseudo_fs());
    if (got) {
        EXPECT_EQ(names_of(*got), names_of(own));
        EXPECT_EQ(got->hidden, own.hidden);
        EXPECT_EQ(got->ino, own.ino);
    }
    EXPECT_EQ(own.hidden, 1);
}

}  // namespace
}  // namespace travo::host
