// Runs on the double end by a throw from its exit. Under ThreadSanitizer
// each one must leave the thread's frames as it found them: one frame left
// per run makes every later stack new to the sanitizer, whose store of them
// then grows with the square of the runs (a test of 2,400 runs once took
// 6.7 GB). Memory is the sign: it grows by far less than a frame's share.
#include <gtest/gtest.h>

#include <fstream>

#include "support/compare_fixture.h"

#if defined(__SANITIZE_THREAD__)
#define TRAVO_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRAVO_TSAN_BUILD 1
#endif
#endif

#ifdef TRAVO_TSAN_BUILD
namespace travo::test {
namespace {

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

TEST(RunsInOneProcess, ManyRunsEndedByTheDoublesExitKeepTheSanitizersMemory) {
    const std::string master =
        crlf("!SUBTREE!\n" + dots() + entry("KEEP.TXT", 1, 10190, 120000, 0x20) + end_of("C:\\T\\"));
    auto one = [&] {
        CompareRun r;
        r.p.add_file("C:\\T\\KEEP.TXT", "k");
        r.p.add_file("D:\\M.MST", master);
        return r.run({"/SDTAWB", "C:\\T", "D:\\M.MST", "C:\\OUT.TXT"});
    };
    for (int i = 0; i < 50; ++i) ASSERT_EQ(one(), 0);  // the sanitizer's own first growth
    const long before = resident_kb();
    for (int i = 0; i < 600; ++i) ASSERT_EQ(one(), 0);
    // A frame left per run: some 250 MB here.
    EXPECT_LT(resident_kb() - before, 40 * 1024) << "kB grown over 600 runs";
}

}  // namespace
}  // namespace travo::test
#endif
