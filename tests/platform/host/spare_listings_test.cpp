#include "platform/host/spare_listings.h"

#include <gtest/gtest.h>

#include <memory>

namespace travo::host {
namespace {

Listing made_by(const std::shared_ptr<SpareListings>& home, size_t entries, size_t name_room) {
    Listing l;
    l.opened = l.whole = true;
    l.hidden = 3;
    l.entries.resize(entries);
    l.names.assign(name_room, 'n');
    l.subdirs.emplace_back("/a/b", DirIdentity{1, 2});
    l.home = home;
    return l;
}

// A listing goes back to the worker that read it, which reads into its room
// as into one made anew; a wide one's room is given up there, and one with
// no room left for it stays with the walk, which frees it.
TEST(SpareListings, AListingGoesBackToItsWorkerWithItsRoomOnly) {
    auto home = std::make_shared<SpareListings>();
    give_back(made_by(home, 100, 1000));
    Listing spare;
    ASSERT_TRUE(home->take(spare));
    EXPECT_FALSE(spare.opened || spare.whole || spare.home);
    EXPECT_EQ(spare.hidden, 0);
    EXPECT_TRUE(spare.entries.empty() && spare.names.empty() && spare.subdirs.empty());
    EXPECT_GE(spare.entries.capacity(), 100u);
    EXPECT_FALSE(home->take(spare));

    give_back(made_by(home, SpareListings::kKeptEntries + 1, 10));
    give_back(made_by(home, 10, SpareListings::kKeptNames + 1));
    EXPECT_FALSE(home->take(spare));  // both too large to keep

    for (size_t i = 0; i < SpareListings::kSpares; ++i) give_back(made_by(home, 1, 1));
    Listing last = made_by(home, 7, 1);
    give_back(std::move(last));
    EXPECT_EQ(last.entries.size(), 7u);  // no room: still the caller's
    size_t taken = 0;
    while (home->take(spare)) ++taken;
    EXPECT_EQ(taken, SpareListings::kSpares);

    Listing walks_own = made_by(nullptr, 5, 5);
    give_back(std::move(walks_own));
    EXPECT_EQ(walks_own.entries.size(), 5u);  // read on the walk's thread: nowhere to go
}

}  // namespace
}  // namespace travo::host
