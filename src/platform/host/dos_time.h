// Packing of host times into the DOS date and time words.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

namespace travo::host {

struct PackedTime {
    uint16_t date;
    uint16_t time;
    int8_t range = 0;  // < 0: the time lay before 1980, > 0: after 2107
};

// Local broken-down time to the DOS words: years 1980 to 2107, seconds in
// two-second steps; times outside that range are clamped to its ends.
PackedTime pack_dos_time(const std::tm& local);

// Converts and packs, one per reader. The C library's local time takes a
// lock shared by every thread at each call; here the zone's offset from UTC
// is asked once per day a time falls on, for every day of the DOS range,
// and the time broken down in arithmetic. A day on which the offset
// changes, or whose breakdown the library would give otherwise (a zone that
// counts leap seconds), and a time outside the range, are asked of the
// library time by time.
class DosTimeCache {
public:
    PackedTime pack(time_t t);

private:
    // The offset of a day, or one of these.
    static constexpr int32_t kUnknown = INT32_MIN, kUnsteady = INT32_MIN + 1;
    int32_t offset_of(int64_t day);

    time_t last_ = 0;
    PackedTime packed_{};
    bool valid_ = false;
    // By day of the DOS range (and one on either side), made at first use.
    std::unique_ptr<int32_t[]> days_;
};

// The local broken-down time of t as the library gives it, or the matching
// end of the DOS range where it gives none.
std::tm library_local_time(time_t t);
// UTC seconds plus an offset, broken down as a calendar time (no leap seconds).
std::tm civil_time(int64_t local_seconds);

}  // namespace travo::host
