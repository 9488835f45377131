// Decimal digits without a formatted print: what is written for every
// entry of a tree, by the core and by the properties' words alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace travo {

// Digits of v right-aligned in at least `width` columns, filled with `fill`
// ("%*ld" or "%0*ld").
inline void append_number(std::string& out, int64_t v, size_t width, char fill) {
    // Written from the end into a buffer of its own, then added at once.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    // "%0*ld" puts the sign before the zeros, "%*ld" after the blanks.
    const bool sign_first = v < 0 && fill == '0';
    if (v < 0 && !sign_first) *--p = '-';
    const size_t n = static_cast<size_t>(end - p) + (sign_first ? 1 : 0);
    if (sign_first) out += '-';
    if (n < width) out.append(width - n, fill);
    out.append(p, static_cast<size_t>(end - p));
}

}  // namespace travo
