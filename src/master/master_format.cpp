/*
 * Turns packed dates and times into decimal numbers and lays out the text lines of a master file.
 * date_number and time_number give the form that entry_line prints as six digits, restoring
 * leading zeros.
 */
#include "master/master_format.h"

#include <cinttypes>
#include <cstdio>

namespace travo {

// Day first, then month and two-digit year counted from 1980: 0x5A6E holds day 14, month 3 and
// year 45, and (45 + 80) % 100 = 25 gives 140325.
int32_t date_number(uint16_t packed) {
    int day = packed & 0x1f, month = (packed >> 5) & 0x0f, year = ((packed >> 9) + 80) % 100;
    return day * 10000 + month * 100 + year;
}

// Seconds are stored halved: 26805 holds 13, 5 and 21, giving 130542.
int32_t time_number(uint16_t packed) {
    int hours = packed >> 11, minutes = (packed >> 5) & 0x3f, seconds = (packed & 0x1f) * 2;
    return hours * 10000 + minutes * 100 + seconds;
}

namespace {
// Digits of v right-aligned in at least `width` columns, filled with `fill`.
void append_number(std::string& out, int64_t v, size_t width, char fill) {
    char digits[24];
    size_t n = 0;
    // Negated as unsigned, so that the smallest int64_t has a magnitude too.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) {
        // Zeros go after the sign, blanks before it: -5 in six columns filled with zeros is
        // -00005.
        if (fill == '0') {
            out += '-';
            if (width) --width;
        } else {
            digits[n++] = '-';
        }
    }
    if (n < width) out.append(width - n, fill);
    while (n) out += digits[--n];
}
}  // namespace

std::string entry_line(const std::string& name, int64_t size, int32_t date, int32_t time, unsigned attrib) {
    // Two-digit fields of the date and time read as one six-digit number.
    std::string line;
    line.reserve(name.size() + 40);
    line = name;
    // A name over 12 bytes is kept whole and shifts the columns after it.
    if (line.size() < 12) line.append(12 - line.size(), ' ');
    line += ' ';
    append_number(line, size, 8, ' ');
    line += ' ';
    append_number(line, date, 6, '0');
    line += ' ';
    append_number(line, time, 6, '0');
    line += ' ';
    char hex[16];
    int n = std::snprintf(hex, sizeof hex, "%02X\n", attrib);
    line.append(hex, static_cast<size_t>(n));
    return line;
}

std::string end_marker_line(const std::string& dir) {
    return std::string(kEndMarker) + "        0 000000 000000 00 // End of " + dir + " Marker\n";
}

}  // namespace travo
