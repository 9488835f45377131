#include "base/text_format.h"

#include <cstdio>

namespace travo {

bool vformat_text(std::string& out, const char* format, va_list ap) {
    char small[512];
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    if (n < 0) {
        va_end(again);
        return false;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(static_cast<size_t>(n));
        out = std::move(big);
    }
    va_end(again);
    return true;
}

std::string format_text(const char* format, ...) {
    std::string out;
    va_list ap;
    va_start(ap, format);
    vformat_text(out, format, ap);
    va_end(ap);
    return out;
}

void append_number(std::string& out, int64_t v, size_t width, char fill) {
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

std::string command_operand(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return '"' + path + '"';
}

}  // namespace travo
