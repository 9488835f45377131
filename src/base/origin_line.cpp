/*
 * Turns a MasterOrigin into one text line of four blank-separated tokens and reads such a line
 * back. Writing escapes the path so that it stays a single token; reading splits at blanks first,
 * then undoes the escapes and parses the numbers strictly. A parse fails as a whole: the caller's
 * record is filled only after every field has passed.
 */
#include "base/origin_line.h"

#include <vector>

#include "base/text_format.h"

namespace travo {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The views point into line's characters, so they are valid only as long as those are. A run of
// blanks counts as one separator and yields no empty field.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Digits only, within 64 bits.
bool unsigned_of(std::string_view s, uint64_t& value) {
    if (s.empty()) return false;
    uint64_t m = 0;
    for (char c : s) {
        // A character below '0' wraps to a huge unsigned value, so the one test d > 9 rejects it
        // too. Dividing in the overflow test, before the multiplication, keeps m * 10 + d from
        // wrapping.
        const unsigned d = static_cast<unsigned char>(c) - '0';
        if (d > 9 || m > (UINT64_MAX - d) / 10) return false;
        m = m * 10 + d;
    }
    value = m;
    return true;
}
}  // namespace

std::string escape_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c > ' ' && c < 0x7f && c != '\\') {
            out += ch;
            continue;
        }
        out += '\\';
        // The top two bits, then three and three: a blank (0x20) becomes \040, the byte 0xB0
        // becomes \260.
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
    return out;
}

bool unescape_path(std::string_view text, std::string& path) {
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            path += text[i];
            continue;
        }
        if (text.size() - i < 4) return false;
        unsigned v = 0;
        for (size_t k = 1; k <= 3; ++k) {
            const unsigned d = static_cast<unsigned char>(text[i + k]) - '0';
            if (d > 7) return false;
            v = v * 8 + d;
        }
        // Three octal digits reach 511, so \400 and above must be turned away before the cast to a
        // byte.
        if (v == 0 || v > 0xff) return false;
        path += static_cast<char>(v);
        i += 3;
    }
    return true;
}

std::string origin_line(const MasterOrigin& o) {
    std::string identity =
        format_text("%llu:%llu", static_cast<unsigned long long>(o.device), static_cast<unsigned long long>(o.inode));
    if (o.birth_known) identity += format_text(":%lld.%09d", static_cast<long long>(o.birth_sec), o.birth_nsec);
    return std::string(kOriginKeyword) + " " + escape_path(o.path) + " " + identity +
           format_text(" %lld.%09d\n", static_cast<long long>(o.made_sec), o.made_nsec);
}

namespace {
// Seconds with an optional minus, a dot, nine digits of nanoseconds.
bool time_of(std::string_view t, int64_t& sec_out, int32_t& nsec_out) {
    const size_t dot = t.find('.');
    if (dot == std::string_view::npos || t.size() - dot - 1 != 9) return false;
    std::string_view sec = t.substr(0, dot);
    const bool negative = !sec.empty() && sec[0] == '-';
    if (negative) sec.remove_prefix(1);
    uint64_t s = 0, ns = 0;
    if (!unsigned_of(sec, s) || s > uint64_t{INT64_MAX} || !unsigned_of(t.substr(dot + 1), ns)) return false;
    // The sign applies to the seconds alone: "-1.500000000" gives -1 and 500000000, the pair
    // origin_line prints that way. The bound above keeps the negation within range.
    sec_out = negative ? -static_cast<int64_t>(s) : static_cast<int64_t>(s);
    nsec_out = static_cast<int32_t>(ns);
    return true;
}
}  // namespace

bool parse_origin_line(std::string_view line, MasterOrigin& origin) {
    origin = MasterOrigin{};
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() != 4 || f[0] != kOriginKeyword) return false;
    MasterOrigin o;
    // An absolute path, as the writer records it.
    if (!unescape_path(f[1], o.path) || o.path.empty() || o.path[0] != '/') return false;
    const size_t colon = f[2].find(':');
    if (colon == std::string_view::npos || !unsigned_of(f[2].substr(0, colon), o.device)) return false;
    std::string_view rest = f[2].substr(colon + 1);
    const size_t birth = rest.find(':');
    // Without a second colon birth is npos, and substr then takes all of rest as the inode.
    if (!unsigned_of(rest.substr(0, birth), o.inode)) return false;
    if (birth != std::string_view::npos) {
        if (!time_of(rest.substr(birth + 1), o.birth_sec, o.birth_nsec)) return false;
        o.birth_known = true;
    }
    if (!time_of(f[3], o.made_sec, o.made_nsec)) return false;
    o.present = true;
    origin = std::move(o);
    return true;
}

}  // namespace travo
