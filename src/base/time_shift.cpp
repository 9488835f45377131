#include "base/time_shift.h"

#include <cstdlib>


namespace travo {

namespace {
// Seconds since 1 January 1980 of a DDMMYY and HHMMSS pair. The year holds
// two digits: 80 to 99 are 1980 to 1999, the rest 2000 on.
int64_t seconds_of(int32_t date, int32_t time) {
    const int day = date / 10000, month = date / 100 % 100, yy = date % 100;
    const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
    // Days from the civil date (Howard Hinnant's algorithm), then from 1980.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int m = month > 2 ? month - 3 : month + 9;
    const int doy = (153 * m + 2) / 5 + day - 1;
    const int64_t days = int64_t(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 723120;
    return days * 86400 + int64_t(time / 10000) * 3600 + (time / 100 % 100) * 60 + time % 100;
}
}  // namespace

void note_time_difference(TimeShift& shift, int32_t master_date, int32_t master_time, int32_t date, int32_t time) {
    if (master_date == date && master_time == time) return;
    const int64_t diff = seconds_of(date, time) - seconds_of(master_date, master_time);
    const int64_t hours = diff / 3600;
    if (diff % 3600 != 0 || std::llabs(hours) < 1 || std::llabs(hours) > 14 ||
        (shift.hours != 0 && shift.hours != hours)) {
        shift.mixed = true;
        return;
    }
    shift.hours = static_cast<int>(hours);
}

int common_time_shift(const TimeShift& shift) { return shift.mixed ? 0 : shift.hours; }

}  // namespace travo
