#include "frontends/linux/quoting.h"

#include "platform/utf8_cells.h"

namespace travo::linux_cli {

namespace {
// Of the character at name[i]: how many bytes it takes as it is, or 0 where
// its bytes are each written \xHH: a control (C0, DEL, or C1, which a
// terminal obeys in its UTF-8 form too) or a byte that is no character.
size_t kept_length(std::string_view name, size_t i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) return c < 0x20 || c == 0x7f ? 0 : 1;
    const size_t len = utf8_sequence_length(name, i);
    const bool c1 = len == 2 && c == 0xc2 && static_cast<unsigned char>(name[i + 1]) < 0xa0;
    return c1 ? 0 : len;
}
}  // namespace

std::string quoted(std::string_view name) {
    bool plain = true;
    for (size_t i = 0; i < name.size() && plain; i += plain ? kept_length(name, i) : 0)
        plain = name[i] != '\'' && kept_length(name, i) != 0;
    if (plain) {
        std::string out(1, '\'');
        out.append(name);
        out += '\'';
        return out;
    }
    static const char* hex = "0123456789abcdef";
    std::string out = "$'";
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t keep = kept_length(name, i);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        default:
            if (keep == 0) {
                // A C1 control's two bytes, or one stray byte.
                const size_t n = c == 0xc2 && utf8_sequence_length(name, i) == 2 ? 2 : 1;
                for (size_t k = 0; k < n; ++k) {
                    const unsigned char b = static_cast<unsigned char>(name[i + k]);
                    out += "\\x";
                    out += hex[b >> 4];
                    out += hex[b & 15];
                }
                i += n;
                continue;
            }
            out.append(name.substr(i, keep));
            i += keep;
            continue;
        }
        ++i;
    }
    return out + "'";
}

}  // namespace travo::linux_cli
