/*
 * Checks how a DOS path is cut up: last_component_at gives the byte offset where the last name
 * begins, and split_dos_path gives the drive, whether a separator follows it, and the names in
 * between.
 */
#include <gtest/gtest.h>

#include "platform/dos_path.h"

namespace travo {
namespace {

TEST(DosPath, TheLastComponentStartsAfterTheLastSeparatorOrTheDrive) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"", 0},         {"NAME", 0},       {"C:", 2},       {"C:NAME", 2},         {"C:\\", 3},
        {"C:\\A\\B", 5}, {"A/B", 2},        {"\\A\\B\\", 5}, {"C:\\A/B\\C.TXT", 7}, {"\\", 1},
        {"//x", 2},      {"a\xb0 b\\c", 5},
    };
    // Worked through for C:\A\B: the drive is bytes 0 and 1, A is at 3, the last separator at 4,
    // so the answer is 5.
    for (const auto& [path, at] : cases) EXPECT_EQ(last_component_at(path), at) << path;
}

TEST(DosPath, APathSplitsAtEitherSeparatorWithoutEmptyParts) {
    struct Case {
        std::string_view path;
        // Counted from 0 for A in either case, -1 for none; 1: gives 26.
        int drive;
        bool rooted;
        std::vector<std::string> parts;
    } cases[] = {
        {"", -1, false, {}},
        {"C:", 2, false, {}},
        {"C:\\", 2, true, {}},
        {"c:\\A\\\\B/C\\", 2, true, {"A", "B", "C"}},
        {"A\\B", -1, false, {"A", "B"}},
        {"/x//y", -1, true, {"x", "y"}},
        {"1:\\A", 26, true, {"A"}},
    };
    for (const Case& c : cases) {
        const DosPath p = split_dos_path(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.rooted, c.rooted) << c.path;
        EXPECT_EQ(p.parts, c.parts) << c.path;
    }
}

}  // namespace
}  // namespace travo
