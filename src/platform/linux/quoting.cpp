/*
 * Puts a name between quotes for a message so that it stays on one line: plain single quotes where
 * they suffice, else the shell's $'...' form with control bytes, quotes and backslashes escaped.
 */
#include "platform/linux/quoting.h"

namespace travo::linux_cli {

std::string quoted(std::string_view name) {
    bool plain = true;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\'') plain = false;
    if (plain) {
        std::string out(1, '\'');
        out.append(name);
        out += '\'';
        return out;
    }
    static const char* hex = "0123456789abcdef";
    std::string out = "$'";
    for (unsigned char c : name) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        default:
            // Two digits each time: byte 0x1b becomes \x1b. Bytes from 0x80 up pass unchanged, so
            // UTF-8 stays readable.
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "'";
}

}  // namespace travo::linux_cli
