// The fuzz corpora (seeds and every finding) replayed as ordinary tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fuzz/harness.h"

namespace travo::fuzz {
namespace {

// A failing entry is reported with its path and the loop goes on, so one run shows every broken
// input.
void replay(const char* corpus, std::string (*check)(const uint8_t*, size_t)) {
    std::filesystem::path dir = std::filesystem::path(TRAVO_SOURCE_DIR) / "tests/fuzz/corpus" / corpus;
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        // Binary mode, as the bytes must reach the check unchanged.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "") << entry.path();
        ++files;
    }
    // An empty directory would otherwise pass without checking anything; a missing one makes
    // directory_iterator throw, which fails the test too.
    EXPECT_GT(files, 0u);
}

TEST(FuzzCorpus, MasterFiles) { replay("master", check_master_file); }
TEST(FuzzCorpus, CommandLines) { replay("command_line", check_command_line); }
TEST(FuzzCorpus, Wildcards) { replay("wildcard", check_wildcard); }

}  // namespace
}  // namespace travo::fuzz
