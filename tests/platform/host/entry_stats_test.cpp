#include "platform/host/entry_stats.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace travo::host {
namespace {

// Helpers that wait from before the first name take each chunk as it fills,
// the reader takes what is left once it closes, and every entry's result
// lands in its own place, a name gone since it was listed included; with no
// helper, the reader alone does it all.
TEST(EntryStats, EachEntryGetsItsOwnLstatWhoeverTakesItsChunk) {
    test::TempDir t;
    const size_t n = EntryStats::kChunk * 3 + 17;
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        names.push_back(std::to_string(i));
        names.back().insert(0, 1, 'f');
        if (i % 97 == 5) continue;  // listed, then gone
        t.write(names.back(), std::string(i % 13, 'x'));
    }
    const int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const int helpers : {0, 3}) {
        EntryStats stats(fd);
        std::vector<std::thread> threads;
        for (int i = 0; i < helpers; ++i) threads.emplace_back([&] { stats.run(); });
        for (const std::string& name : names) stats.add(name);
        EXPECT_FALSE(stats.taken());  // more may follow until it closes
        stats.close();
        stats.run();
        for (std::thread& th : threads) th.join();
        EXPECT_TRUE(stats.taken());
        for (size_t i = 0; i < n; ++i) {
            struct stat st;
            if (lstat((t / names[i]).c_str(), &st) != 0) {
                EXPECT_EQ(stats.at(i).error, ENOENT) << names[i];
                continue;
            }
            EXPECT_EQ(stats.at(i).error, 0) << names[i];
            EXPECT_EQ(stats.at(i).ino, st.st_ino) << names[i];
            EXPECT_EQ(stats.at(i).size, st.st_size) << names[i];
        }
    }
    close(fd);
}

}  // namespace
}  // namespace travo::host
