// Where travo puts its working files: a place only this user reaches, its
// own directory in a place others share, never one another user could
// have planted or could take away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "frontends/linux/run_plan.h"
#include "support/temp_dir.h"

namespace travo::linux_cli {
namespace {

using test::TempDir;

mode_t mode_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(LinuxFastDir, APlaceOthersShareGetsADirectoryOfTheUsersOwn) {
    const std::string own = "travo-" + std::to_string(geteuid());
    struct Row {
        const char* name;
        std::function<void(const TempDir&)> plant;  // in the shared place
        bool taken;                                 // else the next candidate is
    };
    const Row rows[] = {
        {"made when missing", [](const TempDir&) {}, true},
        {"found as this user made it", [&](const TempDir& t) { ::mkdir((t / own).c_str(), 0700); }, true},
        {"a link to a private directory",
         [&](const TempDir& t) {
             ::mkdir((t / "elsewhere").c_str(), 0700);
             ASSERT_EQ(symlink((t / "elsewhere").c_str(), (t / own).c_str()), 0);
         },
         false},
        {"a directory others may read",
         [&](const TempDir& t) {
             ::mkdir((t / own).c_str(), 0700);
             chmod((t / own).c_str(), 0755);
         },
         false},
        {"a file", [&](const TempDir& t) { t.write(own, "planted"); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir shared, next;
        chmod(shared.path().c_str(), 01777);
        chmod(next.path().c_str(), 0700);
        row.plant(shared);
        std::string error;
        auto place = private_fast_dir({shared.path(), next.path()}, error);
        ASSERT_TRUE(place) << error;
        if (row.taken) {
            EXPECT_EQ(*place, shared / own);
            EXPECT_TRUE(S_ISDIR(mode_of(*place)));
            EXPECT_EQ(mode_of(*place) & 07777, 0700u);
        } else {
            EXPECT_EQ(*place, next.path());
            // Nothing made through what was planted.
            EXPECT_FALSE(std::filesystem::exists(shared / "elsewhere") &&
                         !std::filesystem::is_empty(shared / "elsewhere"));
        }
        EXPECT_TRUE(std::filesystem::is_empty(next.path()));
    }
}

TEST(LinuxFastDir, APlaceSharedWithoutTheStickyBitIsPassedOverAndNoneIsAnError) {
    TempDir open_to_all, planted;
    chmod(open_to_all.path().c_str(), 0777);
    chmod(planted.path().c_str(), 01777);
    const std::string own = planted / ("travo-" + std::to_string(geteuid()));
    planted.write("travo-" + std::to_string(geteuid()), "planted");
    std::string error;
    EXPECT_FALSE(private_fast_dir({open_to_all.path(), planted.path(), open_to_all / "none"}, error));
    EXPECT_EQ(error, "no private place for the working files: '" + open_to_all.path() +
                         "' is shared without the sticky bit or belongs to another user; '" + own +
                         "' is not a directory of this user's own with mode 0700; '" + (open_to_all / "none") +
                         "' is no directory this user can write in");
    EXPECT_FALSE(std::filesystem::exists(open_to_all / ("travo-" + std::to_string(geteuid()))));
}

// A small /dev/shm: the copy of a master file that would not fit there goes
// to the next place, and where none has room the caller reads the master
// file in place.
TEST(LinuxFastDir, APlaceWithoutRoomForTheCopyIsPassedOver) {
    TempDir small, large;
    chmod(small.path().c_str(), 0700);
    chmod(large.path().c_str(), 0700);
    const uint64_t mb = 1 << 20;
    auto room = [&](const std::string& dir) -> std::optional<uint64_t> {
        return dir == small.path() ? 16 * mb : 1024 * mb;
    };
    std::string error, passed;
    bool no_room = false;
    auto place = private_fast_dir({small.path(), large.path()}, error, 24 * mb, room, &passed, &no_room);
    ASSERT_TRUE(place) << error;
    EXPECT_EQ(*place, large.path());
    EXPECT_EQ(passed, "'" + small.path() + "' has 16 MB free, the copy takes 24 MB");
    EXPECT_FALSE(no_room);
    // Room unknown does not pass a place over; no copy asked for, none is.
    place = private_fast_dir({small.path()}, error, 24 * mb, [](const std::string&) { return std::nullopt; });
    EXPECT_EQ(place, small.path());
    place = private_fast_dir({small.path()}, error, 0, room);
    EXPECT_EQ(place, small.path());
    // None with room: told apart from no private place at all.
    place = private_fast_dir({small.path()}, error, 2048 * mb, room, &passed, &no_room);
    EXPECT_FALSE(place);
    EXPECT_TRUE(no_room);
    EXPECT_NE(error.find("has 16 MB free, the copy takes 2048 MB"), std::string::npos) << error;
}

}  // namespace
}  // namespace travo::linux_cli
