/*
 * Converts names between the host's bytes and their escaped spelling. escape_name goes through a
 * name character by character and copies or escapes each; unescape_name decodes, then escapes its
 * own result again and compares, so the two must change together. host_relative_path applies the
 * decoding to each component of a path.
 */
#include "frontends/linux/name_escape.h"

#include "base/master_format.h"
#include "platform/ascii.h"
#include "platform/utf8_cells.h"

namespace travo::linux_cli {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// Bytes from 0x80 up are not judged here: escape_name tests them as UTF-8 first.
bool escaped_alone(unsigned char c) { return c < 0x21 || c == 0x7f || c == '%' || c == '\\' || c == '/'; }

// Tokens the master file reads as its own words wherever they stand.
bool reserved_word(std::string_view name) { return equal_fold(name, kEndMarker) || name == "<=="; }

void put_escape(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
}

// Lower-case digits give -1, so "%2f" is refused: put_escape writes capitals only.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// `core` is cleared first, so `host` must not be a view of the same string.
void escape_name(std::string_view host, std::string& core) {
    core.clear();
    core.reserve(host.size());
    const bool reserved = reserved_word(host);
    for (size_t i = 0; i < host.size();) {
        const unsigned char c = static_cast<unsigned char>(host[i]);
        if (c >= 0x80) {
            if (size_t len = utf8_sequence_length(host, i)) {
                core.append(host.substr(i, len));
                i += len;
                continue;
            }
            // Only this one byte is passed over, so the next is tested afresh and may begin a
            // valid character.
            put_escape(core, c);
        } else if (escaped_alone(c) || (i == 0 && reserved)) {
            // Escaping the first byte is enough to break a reserved word: "<==" becomes "%3C==".
            put_escape(core, c);
        } else {
            core += host[i];
        }
        ++i;
    }
}

std::string escape_name(std::string_view host) {
    std::string core;
    escape_name(host, core);
    return core;
}

// On false, `host` may hold a half-decoded name, so callers fall back to the text they passed in.
bool unescape_name(std::string_view core, std::string& host) {
    host.clear();
    host.reserve(core.size());
    for (size_t i = 0; i < core.size(); ++i) {
        if (core[i] != '%') {
            host += core[i];
            continue;
        }
        if (core.size() - i < 3) return false;
        const int hi = hex_digit(core[i + 1]), lo = hex_digit(core[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        host += static_cast<char>(hi * 16 + lo);
        // Two digits are skipped here, and the loop's own step takes the '%'.
        i += 2;
    }
    // One spelling a name: only what escape_name gives is taken, so names
    // pair by their bytes in the core as they do on the host.
    std::string again;
    escape_name(host, again);
    return again == core;
}

std::string host_relative_path(std::string_view path) {
    std::string out, host;
    for (size_t at = 0;;) {
        const size_t cut = path.find('/', at);
        const std::string_view part =
            path.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
        out.append(unescape_name(part, host) ? std::string_view(host) : part);
        if (cut == std::string_view::npos) return out;
        out += '/';
        at = cut + 1;
    }
}

}  // namespace travo::linux_cli
