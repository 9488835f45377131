// The common time shift of a compare's mismatches: the same whole hours for
// every one, 1 to 14, or none.
#include <gtest/gtest.h>

#include "base/time_shift.h"

namespace travo {
namespace {

struct Mismatch {
    int32_t master_date, master_time, date, time;
};

TEST(TimeShift, OnlyTheSameWholeHoursForEveryMismatchIsAShift) {
    const struct {
        std::vector<Mismatch> mismatches;
        int shift;
    } cases[] = {
        {{{221226, 102030, 221226, 132030}, {10180, 0, 10180, 30000}}, 3},
        // Across midnight and a year's end.
        {{{311226, 230000, 10127, 10000}}, 2},
        {{{221226, 102030, 221226, 92030}}, -1},
        {{{221226, 102030, 221226, 102030}}, 0},                                    // no time differs: size only
        {{{221226, 102030, 221226, 132030}, {221226, 100000, 221226, 140000}}, 0},  // 3 and 4
        {{{221226, 102030, 221226, 105030}}, 0},                                    // half an hour
        {{{221226, 0, 231226, 30000}}, 0},                                          // 27 hours
        {{{221226, 102030, 221226, 132030}, {221226, 100000, 221226, 100000}}, 3},
    };
    for (const auto& c : cases) {
        TimeShift shift;
        for (const Mismatch& m : c.mismatches)
            note_time_difference(shift, m.master_date, m.master_time, m.date, m.time);
        EXPECT_EQ(common_time_shift(shift), c.shift) << c.mismatches.size();
    }
}

}  // namespace
}  // namespace travo
