// The progress line: entries, changes and, where a run takes digests, the
// bytes hashed so far.
#include "frontends/linux/progress.h"

#include <gtest/gtest.h>

namespace travo::linux_cli {
namespace {

TEST(ProgressLine, TellsTheBytesHashedWhereARunTakesDigests) {
    RunState rs;
    rs.asked.options = OPT_CREATE;
    rs.counts.items = 12;
    EXPECT_EQ(progress_line(rs, 80), "12 entries");
    EXPECT_EQ(progress_line(rs, 80, uint64_t{3} << 20), "12 entries, 3 MB hashed");
}

}  // namespace
}  // namespace travo::linux_cli
