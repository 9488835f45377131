#include "master/master_format.h"

#include <cinttypes>
#include <cstdio>

namespace travo {

int32_t date_number(uint16_t packed) {
    int day = packed & 0x1f, month = (packed >> 5) & 0x0f, year = ((packed >> 9) + 80) % 100;
    return day * 10000 + month * 100 + year;
}

int32_t time_number(uint16_t packed) {
    int hours = packed >> 11, minutes = (packed >> 5) & 0x3f, seconds = (packed & 0x1f) * 2;
    return hours * 10000 + minutes * 100 + seconds;
}

std::string entry_line(const std::string& name, int64_t size, int32_t date, int32_t time, unsigned attrib) {
    // Two-digit fields of the date and time read as one six-digit number.
    char tail[80];
    int n = std::snprintf(tail, sizeof tail, " %8" PRId64 " %06" PRId32 " %06" PRId32 " %02X\n", size, date, time, attrib);
    std::string line = name;
    if (line.size() < 12) line.append(12 - line.size(), ' ');
    line.append(tail, static_cast<size_t>(n));
    return line;
}

std::string end_marker_line(const std::string& dir) {
    return std::string(kEndMarker) + "        0 000000 000000 00 // End of " + dir + " Marker\n";
}

}  // namespace travo
