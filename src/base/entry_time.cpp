/*
 * Carries a date's century beside its two-digit year: listed_era derives it from the packed year,
 * and calendar_time uses it to rebuild the full year before checking the day.
 */
#include "base/entry_time.h"

namespace travo {

DateEra listed_era(uint16_t packed_date, int range) {
    if (range < 0) return DateEra::Before1980;
    if (range > 0) return DateEra::After2107;
    const int year = 1980 + (packed_date >> 9);
    // A top field of 20 means 2000, so Century20; the largest, 127, means 2107, so Century21.
    return year < 2000 ? DateEra::Century19 : year < 2100 ? DateEra::Century20 : DateEra::Century21;
}

bool calendar_time(int32_t date, int32_t time, DateEra era, CalendarTime& out) {
    if (date < 0 || date > 999999 || time < 0 || time > 999999) return false;
    const int yy = date % 100;
    int year = 0;
    switch (era) {
    case DateEra::ByRule: year = yy >= 80 ? 1900 + yy : 2000 + yy; break;
    case DateEra::Century19: year = 1900 + yy; break;
    case DateEra::Century20: year = 2000 + yy; break;
    case DateEra::Century21: year = 2100 + yy; break;
    case DateEra::Before1980:
    case DateEra::After2107: return false;
    }
    const int month = date / 100 % 100, day = date / 10000;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes days.
    if (month < 1 || month > 12 || day < 1) return false;
    // 290200 passes as 2000 but fails as 2100, which divides by 100 and not by 400.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > days[month - 1] + (month == 2 && leap)) return false;
    const int hour = time / 10000, minute = time / 100 % 100, second = time % 100;
    if (hour > 23 || minute > 59 || second > 59) return false;
    // Written only once every check has passed, so a false return leaves out as it was.
    out = CalendarTime{year, month, day, hour, minute, second};
    return true;
}

}  // namespace travo
