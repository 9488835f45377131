#include "base/shade.h"

#include <cstring>

#include "base/ascii.h"

namespace travo {

namespace {
// Length of a valid UTF-8 multi-byte character at s[i], or 0.
size_t utf8_length(const char* s, size_t n, size_t i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > n) return 0;
    uint32_t c = b & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xc0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3f);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return len;
}

void unshade(char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        if (size_t len = utf8_length(s, n, i)) {
            i += len;
            continue;
        }
        if (s[i] == kShade) s[i] = ' ';
        ++i;
    }
}
}  // namespace

void blanks_to_shade(std::string& name) {
    for (char& c : name)
        if (c == ' ') c = kShade;
}

void shade_to_blanks(std::string& name) { unshade(name.data(), name.size()); }

void shade_to_blanks(char* name) { unshade(name, std::strlen(name)); }

bool name_is_carriable(const std::string& name) {
    if (name.empty()) return false;
    bool shaded = false;  // holds a blank or a 0xB0 byte
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        shaded |= c == ' ' || c == 0xb0;
    }
    if (equal_fold(name, "DIRECTORYEND") || name.compare(0, 2, "//") == 0) return false;
    if (!shaded) return true;
    std::string round = name;
    blanks_to_shade(round);
    shade_to_blanks(round);
    return round == name;
}

}  // namespace travo
