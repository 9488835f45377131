/*
 * Formats printf-style text into strings of whatever length it needs; format_text wraps
 * vformat_text and gives an empty string when formatting fails.
 */
#include "base/text_format.h"

#include <cstdio>

namespace travo {

bool vformat_text(std::string& out, const char* format, va_list ap) {
    char small[512];
    va_list again;
    // The first vsnprintf uses up ap, so a second pass needs its own copy.
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    if (n < 0) {
        va_end(again);
        return false;
    }
    // n leaves out the terminating NUL: 511 characters still fit, 512 take the second pass.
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

std::string command_operand(const std::string& path) {
    if (path.find_first_of(" \t") == std::string::npos) return path;
    return '"' + path + '"';
}

}  // namespace travo
