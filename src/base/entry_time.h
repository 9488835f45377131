// A recorded date and time as a moment of the calendar. The master file
// keeps DDMMYY and HHMMSS: its two-digit years are read as 1980 to 1999 for
// 80 to 99 and 2000 to 2079 for 00 to 79. What the tree is listed with
// says its century, and whether the host's time lay outside the range the
// listing can hold (1980 to 2107), which the listing then gives as that
// range's end.
#pragma once

#include <cstdint>

namespace travo {

enum class DateEra : uint8_t {
    ByRule,     // a master file's date: the century by the rule above
    Century19,  // the tree's, with its century
    Century20,
    Century21,
    Before1980,  // the tree's time lies before the range, given as its first moment
    After2107,   // after it, given as its last
};

// The era of a listed time: from the packed date's year (1980 + its top
// seven bits), or out of range (range < 0 before, > 0 after).
DateEra listed_era(uint16_t packed_date, int range);

struct CalendarTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// DDMMYY and HHMMSS as a moment, the year by `era`; false when the digits
// name none (a month 16, a day 32, 63 seconds), or the era is out of range.
bool calendar_time(int32_t date, int32_t time, DateEra era, CalendarTime& out);

}  // namespace travo
