// A compare with worker threads reading ahead, under a sweep of address-space
// limits: whichever allocation fails first, a worker's or the walk's, the run
// either completes or ends with the memory message through the clean-up.
// Never a signal, never a working file left on the fast drive, and drive C
// (the tree and a sentinel beside it) as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/executables.h"
#include "support/run_exe.h"
#include "support/temp_dir.h"
#include "support/tree_inventory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRAVO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRAVO_SANITIZED 1
#endif
#endif

namespace travo::test {
namespace {

namespace fs = std::filesystem;

constexpr long kMB = 1 << 20;

// A thousand directories of twenty files beside a sentinel, recorded, then
// changed: the read-ahead has work for every worker, the tree outgrows the
// smaller limits, and a completed compare ends with status 2.
class Sweep {
public:
    explicit Sweep(const Exe& exe) : exe_(exe) {
        for (int a = 0; a < 40; ++a)
            for (int b = 0; b < 25; ++b)
                for (int f = 0; f < 20; ++f)
                    c_.write("T/A" + std::to_string(a) + "/B" + std::to_string(b) + "/F" + std::to_string(f) + ".TXT",
                             "x");
        c_.write("SENTINEL.TXT", "keep me");
        env_ = {{"TRAVO_DRIVES", "C=" + c_.path() + ";D=" + d_.path() + ";R=" + r_.path() + "|RAMKO"},
                {"TRAVO_THREADS", "4"}};
        EXPECT_EQ(run_exe(exe_.path, {"/MX", "C:\\T", "D:\\T.MST"}, env_, c_.path(), scratch_.path()).status, 3);
        c_.write("T/A3/B7/NEW.TXT", "new");
        c_.write("T/A20/B1/F4.TXT", "changed");
        before_ = take_inventory(c_.path());
    }

    // One compare under the limits, checked as every one is; its status.
    int run(const ExeLimits& limits, const std::string& what) {
        SCOPED_TRACE(what);
        ExeResult res = run_exe(exe_.path, {"/SDTAWB", "C:\\T", "D:\\T.MST", "D:\\OUT.TXT"}, env_, c_.path(),
                                scratch_.path(), limits);
        EXPECT_EQ(res.signal, 0) << res.err;
        // Below what the host's libraries need the loader refuses with 127,
        // a status of none of the program's own: nothing of it ran.
        const bool not_loaded = res.status == 127;
        const bool done = res.status == 0 || res.status == 2;
        const std::string message = "ERROR - Unable to allocate memory.";
        const bool no_memory = res.status == 1 && (res.screen.find(message) != std::string::npos ||
                                                   res.err.find(message) != std::string::npos);
        EXPECT_TRUE(not_loaded || done || no_memory) << "status " << res.status << ", " << res.cells(15, 20, 42) << "\n"
                                                     << res.err;
        completed += done;
        out_of_memory += no_memory;
        EXPECT_TRUE(fs::is_empty(r_.path()));
        // Each run on its own: what one left does not fail the next.
        for (const auto& left : fs::directory_iterator(r_.path())) fs::remove_all(left.path());
        const InventoryDiff diff = diff_inventories(before_, take_inventory(c_.path()));
        EXPECT_TRUE(diff.empty()) << diff.text();
        EXPECT_EQ(c_.read("SENTINEL.TXT"), "keep me");
        fs::remove(d_ / "OUT.TXT");
        return res.status;
    }

    int completed = 0, out_of_memory = 0;

private:
    const Exe& exe_;
    TempDir c_, d_, r_, scratch_;
    std::map<std::string, std::string> env_;
    Inventory before_;
};

class MemoryLimits : public testing::TestWithParam<Exe> {};

// A sanitizer reserves far more address space than any of these limits: its
// build runs the compare unlimited.
TEST_P(MemoryLimits, EveryLimitEndsTheRunInOrder) {
    Sweep sweep(GetParam());
    if (testing::Test::HasFailure()) return;
#ifdef TRAVO_SANITIZED
    sweep.run({}, "no limit");
#else
    for (long mb : {4, 6, 8, 12, 16, 24, 32, 48, 64}) sweep.run({0, mb * kMB, false}, std::to_string(mb) + " MB");
    // Just above the least the loader needs, the run starts with next to no
    // heap. That least is found by halving, to 32 KB, then stepped above.
    long refused = 1 * kMB, loads = 64 * kMB;
    while (loads - refused > 32 << 10) {
        const long mid = (refused + loads) / 2;
        if (sweep.run({0, mid, false}, std::to_string(mid >> 10) + " KB") == 127)
            refused = mid;
        else
            loads = mid;
    }
    for (long above = loads; above <= loads + (256 << 10); above += 32 << 10)
        sweep.run({0, above, false}, std::to_string(above >> 10) + " KB");
    EXPECT_GT(sweep.out_of_memory, 0);
#endif
    EXPECT_GT(sweep.completed, 0);
}

// Under an address-space limit a stack that has to grow may not: the run
// keeps within what the kernel maps for the stack at the start (128 KB).
TEST_P(MemoryLimits, TheRunKeepsWithinTheStackMappedAtTheStart) {
    Sweep sweep(GetParam());
    if (testing::Test::HasFailure()) return;
#ifdef TRAVO_SANITIZED
    const long stack = 8 * kMB;  // a sanitizer's frames are many times larger
#else
    const long stack = 128 << 10;
#endif
    ExeLimits limits;
    limits.stack = stack;
    sweep.run(limits, std::to_string(stack >> 10) + " KB of stack");
    EXPECT_EQ(sweep.completed, 1);
}

INSTANTIATE_TEST_SUITE_P(Executables, MemoryLimits, both_executables(), executable_name);

}  // namespace
}  // namespace travo::test
