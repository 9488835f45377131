/*
 * Packs host times into DOS words, with a one-entry cache in front of the local time conversion.
 */
#include "platform/host/dos_time.h"

namespace travo::host {

PackedTime pack_dos_time(const std::tm& t) {
    int year = t.tm_year + 1900;
    if (year < 1980) return {static_cast<uint16_t>((0 << 9) | (1 << 5) | 1), 0};
    if (year > 2107)
        return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
                static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
    int sec = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second stays in its minute
    uint16_t date = static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    // 13:45:59 packs as 13, 45 and 29, giving 0x6DBD.
    uint16_t time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (sec / 2));
    return {date, time};
}

PackedTime DosTimeCache::pack(time_t t) {
    // valid_ is needed because last_ starts at 0, itself a possible time.
    if (valid_ && t == last_) return packed_;
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        local = std::tm{};
        // Years 1900 and 2200 fall outside 1980 to 2107, so pack_dos_time clamps them.
        local.tm_year = t < 0 ? 0 : 300;  // clamp to the matching end
        local.tm_mday = 1;
    }
    packed_ = pack_dos_time(local);
    last_ = t;
    valid_ = true;
    return packed_;
}

}  // namespace travo::host
