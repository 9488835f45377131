// Packing of host times into the DOS date and time words.
#pragma once

#include <cstdint>
#include <ctime>

namespace travo::host {

struct PackedTime {
    uint16_t date;
    uint16_t time;
};

// Local broken-down time to the DOS words: years 1980 to 2107, seconds in
// two-second steps; times outside that range are clamped to its ends.
PackedTime pack_dos_time(const std::tm& local);

// Converts and packs, reusing the last conversion for equal seconds.
class DosTimeCache {
public:
    PackedTime pack(time_t t);

private:
    time_t last_ = 0;
    PackedTime packed_{};
    bool valid_ = false;
};

}  // namespace travo::host
