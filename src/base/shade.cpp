#include "base/shade.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/utf8_cells.h"

namespace travo {

namespace {
void unshade(char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        if (size_t len = utf8_sequence_length(std::string_view(s, n), i)) {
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

bool name_is_carriable(std::string_view name) {
    if (name.empty()) return false;
    bool shaded = false;  // holds a blank or a 0xB0 byte
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        shaded |= c == ' ' || c == 0xb0;
    }
    if (equal_fold(name, "DIRECTORYEND") || name.compare(0, 2, "//") == 0) return false;
    if (!shaded) return true;
    std::string round(name);
    blanks_to_shade(round);
    shade_to_blanks(round);
    return round == name;
}

}  // namespace travo
