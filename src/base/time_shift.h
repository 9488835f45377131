// Whether every time mismatch of a compare is the same whole number of hours
// off: a master file written under another time zone (or before a change of
// daylight saving time) makes every entry a mismatch, and the user should be
// told why once instead of guessing.
#pragma once

#include <cstdint>

namespace travo {

struct TimeShift {
    int hours = 0;       // the shift seen so far; 0 before the first
    bool mixed = false;  // a mismatch that is not that shift
};

// One mismatched entry's recorded and listed date and time (DDMMYY, HHMMSS).
void note_time_difference(TimeShift& shift, int32_t master_date, int32_t master_time, int32_t date, int32_t time);
// The shift in hours (the tree's times later than the master file's) when
// every time mismatch had it, else 0.
int common_time_shift(const TimeShift& shift);

}  // namespace travo
