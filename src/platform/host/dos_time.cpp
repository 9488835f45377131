#include "platform/host/dos_time.h"

#include <algorithm>
#include <climits>

namespace travo::host {

namespace {
constexpr int64_t kDay = 86400;
// The days a DOS time can fall on, in UTC, and one on either side for the
// zones: 31 December 1979 to 1 January 2108.
constexpr int64_t kFirstDay = 3651, kDays = 46753;

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool same_fields(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}
}  // namespace

PackedTime pack_dos_time(const std::tm& t) {
    int year = t.tm_year + 1900;
    if (year < 1980) return {static_cast<uint16_t>((0 << 9) | (1 << 5) | 1), 0, -1};
    if (year > 2107)
        return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31), static_cast<uint16_t>((23 << 11) | (59 << 5) | 29),
                1};
    int sec = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second stays in its minute
    uint16_t date = static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    uint16_t time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (sec / 2));
    return {date, time, 0};
}

std::tm library_local_time(time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        local = std::tm{};
        local.tm_year = t < 0 ? 0 : 300;  // clamp to the matching end
        local.tm_mday = 1;
    }
    return local;
}

std::tm civil_time(int64_t s) {
    // Days to a civil date in the proleptic Gregorian calendar, counted in
    // eras of 400 years from 1 March 0000.
    const int64_t days = floor_div(s, kDay);
    const int64_t secs = s - days * kDay;
    const int64_t z = days + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    std::tm t{};
    t.tm_year = static_cast<int>(y - 1900);
    t.tm_mon = static_cast<int>(m - 1);
    t.tm_mday = static_cast<int>(d);
    t.tm_hour = static_cast<int>(secs / 3600);
    t.tm_min = static_cast<int>(secs / 60 % 60);
    t.tm_sec = static_cast<int>(secs % 60);
    return t;
}

int32_t DosTimeCache::offset_of(int64_t day) {
    const int64_t i = day - kFirstDay;
    if (i < 0 || i >= kDays) return kUnsteady;
    if (!days_) {
        days_ = std::make_unique<int32_t[]>(kDays);
        std::fill(days_.get(), days_.get() + kDays, kUnknown);
    }
    int32_t& d = days_[i];
    if (d != kUnknown) return d;
    d = kUnsteady;
    // The offset at the day's first and last second; where they agree, and
    // the library breaks both down as arithmetic does, it holds all day.
    const int64_t first = day * kDay, last = first + kDay - 1;
    const time_t ends[2] = {static_cast<time_t>(first), static_cast<time_t>(last)};
    std::tm at[2];
    for (int k = 0; k < 2; ++k)
        if (!localtime_r(&ends[k], &at[k])) return d;
    const long offset = at[0].tm_gmtoff;
    if (offset != at[1].tm_gmtoff || offset <= kUnsteady || offset > INT32_MAX) return d;
    if (same_fields(at[0], civil_time(first + offset)) && same_fields(at[1], civil_time(last + offset)))
        d = static_cast<int32_t>(offset);
    return d;
}

PackedTime DosTimeCache::pack(time_t t) {
    if (valid_ && t == last_) return packed_;
    const int32_t offset = offset_of(floor_div(static_cast<int64_t>(t), kDay));
    packed_ = pack_dos_time(offset != kUnsteady ? civil_time(static_cast<int64_t>(t) + offset) : library_local_time(t));
    last_ = t;
    valid_ = true;
    return packed_;
}

}  // namespace travo::host
