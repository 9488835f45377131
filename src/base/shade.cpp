#include "base/shade.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/utf8_cells.h"

namespace travo {

namespace {
void unshade(char* s, size_t n) {
    // Most names hold no shade byte at all. Where one does, the look at
    // characters starts after the last ASCII byte before it: a character
    // begins there whatever came before.
    const char* shade = static_cast<const char*>(std::memchr(s, kShade, n));
    if (!shade) return;
    size_t from = static_cast<size_t>(shade - s);
    while (from > 0 && static_cast<unsigned char>(s[from - 1]) >= 0x80) --from;
    for (size_t i = from; i < n;) {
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

bool shade_form(std::string_view name, std::string& shaded) {
    if (name.find(' ') == std::string_view::npos) return false;
    shaded.assign(name);
    blanks_to_shade(shaded);
    return true;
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
