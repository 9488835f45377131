// A broken invariant of ours ends the process at once and says which, as an
// assert does; one that holds costs nothing else.
#include "platform/invariant.h"

#include <gtest/gtest.h>

namespace {

TEST(InvariantDeathTest, ABrokenOneAbortsNamingItsPartAndWhat) {
    int checked = 0;
    TRAVO_CHECK(++checked == 1, "test part", "never told");
    EXPECT_EQ(checked, 1);
    EXPECT_DEATH(TRAVO_CHECK(checked == 2, "test part", "a count gone wrong"),
                 "^test part invariant broken: a count gone wrong\n$");
}

}  // namespace
