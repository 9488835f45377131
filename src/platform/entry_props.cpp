/*
 * Turns the properties of an entry into "key=value" words on its line, reads such words back, and
 * compares a recorded set with an actual one. Writer and reader share one table of type names and
 * must agree on each value's exact shape: four octal digits of mode, nine digits of nanoseconds,
 * lower-case hex of full length. Reading tries a quick path for plain numbers first and falls back
 * to a stricter general one, so the two must give the same value wherever the quick one accepts.
 * The rest formats modes, times and digests as text.
 */
#include "platform/entry_props.h"

#include <cinttypes>
#include <cstdio>

#include "platform/decimal.h"

namespace travo {

namespace {
struct Named {
    EntryType type;
    const char* name;
};
// Used in both directions, by type_name and by read_prop_value: a word changed here no longer
// matches lines already written.
constexpr Named kTypes[] = {{EntryType::File, "file"}, {EntryType::Dir, "dir"},       {EntryType::Link, "link"},
                            {EntryType::Fifo, "fifo"}, {EntryType::Socket, "socket"}, {EntryType::Block, "block"},
                            {EntryType::Char, "char"}};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits only, within max.
bool read_unsigned(std::string_view s, uint64_t max, uint64_t& value, int base = 10) {
    // 20 digits are the length of the largest 64-bit number; leading zeros count towards them.
    if (s.empty() || s.size() > 20) return false;
    uint64_t v = 0;
    for (char c : s) {
        const unsigned d = static_cast<unsigned char>(c) - '0';
        // Tested before the multiplication, so v never passes max or wraps. With max 4294967295, v
        // = 429496729 and d = 6, (max - d) / 10 is 429496728, so 4294967296 is refused. A
        // character below '0' wraps to a large d and fails the first test.
        if (d >= static_cast<unsigned>(base) || v > (max - d) / base) return false;
        v = v * base + d;
    }
    value = v;
    return true;
}

// "-SECONDS.NNNNNNNNN" or "SECONDS.NNNNNNNNN": nine digits of nanoseconds.
bool read_time(std::string_view s, int64_t& sec, int32_t& nsec) {
    const size_t dot = s.find('.');
    if (dot == std::string_view::npos || s.size() - dot - 1 != 9) return false;
    std::string_view whole = s.substr(0, dot);
    // The sign belongs to the seconds alone, the nanoseconds always count forward: "-1.500000000"
    // is sec -1 and nsec 500000000, half a second before 1970.
    const bool negative = !whole.empty() && whole[0] == '-';
    if (negative) whole.remove_prefix(1);
    uint64_t w = 0, n = 0;
    if (!read_unsigned(whole, INT64_MAX, w) || !read_unsigned(s.substr(dot + 1), 999999999, n)) return false;
    sec = negative ? -static_cast<int64_t>(w) : static_cast<int64_t>(w);
    nsec = static_cast<int32_t>(n);
    return true;
}

// Whole steps of a time: floor(t / step), nanoseconds in 128 bits.
__int128 in_steps(int64_t sec, int32_t nsec, int64_t step) {
    // Seconds times 1000000000 would overflow 64 bits for times some 292 years from 1970.
    const __int128 t = static_cast<__int128>(sec) * 1000000000 + nsec;
    const __int128 q = t / step;
    // Division truncates towards zero, which would put the times just before and just after 1970
    // into one step. For t = -1 and a step of 2000000000, q is 0 with a remainder, so the result
    // is -1.
    return (t % step != 0 && t < 0) ? q - 1 : q;
}
}  // namespace

const char* digest_name(DigestKind kind) {
    switch (kind) {
    // The same words stand in digest_of_name and prop_key_bit; a digest written can be read again
    // only while they agree.
    case DigestKind::Sha256: return "sha256";
    case DigestKind::Xxh128: return "xxh128";
    default: return "";
    }
}

DigestKind digest_of_name(std::string_view name) {
    if (name == "sha256") return DigestKind::Sha256;
    if (name == "xxh128") return DigestKind::Xxh128;
    return DigestKind::None;
}

size_t digest_size(DigestKind kind) { return kind == DigestKind::Sha256 ? 32 : kind == DigestKind::Xxh128 ? 16 : 0; }

const char* type_name(EntryType type) {
    for (const Named& t : kTypes)
        if (t.type == type) return t.name;
    return "unknown";
}

namespace {
// The decimal digits of v at `at`; past them.
char* put_digits(char* at, uint64_t v) {
    char digits[20];
    size_t n = 0;
    // The body runs once even for 0, so zero is written as "0". The digits come out last first and
    // are turned round below.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *at++ = digits[--n];
    return at;
}

char* put(char* at, std::string_view s) {
    for (char c : s) *at++ = c;
    return at;
}
}  // namespace

void append_props(std::string& line, const EntryProps& p, std::string_view link_token) {
    // Once an entry: the words into a buffer of their own, without a
    // formatted print, then onto the line at once.
    char buf[128];
    // With ids within 32 bits the words up to the dot take at most 80 of the 128 bytes. The link,
    // which has no such bound, goes straight onto the line instead.
    char* at = put(buf, " type=");
    at = put(at, type_name(p.type));
    at = put(at, " mode=");
    const unsigned perm = p.perm & 07777u;
    // One octal digit for each shift, leading zeros kept, as the reader wants exactly four: 0755
    // gives 0, 7, 5, 5.
    for (int shift = 9; shift >= 0; shift -= 3) *at++ = static_cast<char>('0' + (perm >> shift & 7));
    at = put_digits(put(at, " uid="), p.uid);
    at = put_digits(put(at, " gid="), p.gid);
    at = put(at, " time=");
    if (p.sec < 0) *at++ = '-';
    // Negated as unsigned, since the smallest int64_t has no positive counterpart.
    at = put_digits(at, p.sec < 0 ? 0 - static_cast<uint64_t>(p.sec) : static_cast<uint64_t>(p.sec));
    *at++ = '.';
    line.append(buf, static_cast<size_t>(at - buf));
    if (p.nsec >= 0 && p.nsec <= 999999999) {
        char ns[9];
        uint32_t v = static_cast<uint32_t>(p.nsec);
        for (int i = 8; i >= 0; --i, v /= 10) ns[i] = static_cast<char>('0' + v % 10);
        line.append(ns, 9);
    } else {
        append_number(line, p.nsec, 9, '0');  // as "%09d" gives what no clock gives
    }
    if (p.type == EntryType::Link) line.append(" link=").append(link_token);
    // Any other digest state leaves no word on the line, so a reader finds the entry simply
    // without a digest.
    if (p.digest_state == DigestState::Done)
        line.append(" ").append(digest_name(p.digest_kind)).append("=") += digest_hex(p);
}

namespace {
// A line feed is not a blank here: left on the line, it would count as part of the last value.
bool is_blank(char c) {
    // Most bytes of a line are above the blank: one compare for each of them.
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f');
}

// A value for the key of `bit` (see prop_key_bit) into p (or link).
bool read_prop_value(unsigned bit, std::string_view value, EntryProps& p, std::string& link_token, bool& has_link) {
    uint64_t n = 0;
    switch (bit) {
    case kPropType:
        for (const Named& t : kTypes)
            if (value == t.name) {
                p.type = t.type;
                return true;
            }
        return false;
    case kPropMode:
        if (value.size() != 4 || !read_unsigned(value, 07777, n, 8)) return false;
        p.perm = static_cast<uint16_t>(n);
        return true;
    case kPropUid:
    case kPropGid:
        if (!read_unsigned(value, UINT32_MAX, n)) return false;
        (bit == kPropUid ? p.uid : p.gid) = static_cast<uint32_t>(n);
        return true;
    case kPropTime: return read_time(value, p.sec, p.nsec);
    case kPropLink:
        if (value.empty()) return false;
        link_token.assign(value);
        has_link = true;
        return true;
    default: break;
    }
    // Only the two digest keys get this far, as both callers turn away a bit of 0. The value must
    // hold two hex digits for each byte: 64 for sha256, 32 for xxh128.
    const DigestKind kind = bit == kPropSha256 ? DigestKind::Sha256 : DigestKind::Xxh128;
    if (value.size() != 2 * digest_size(kind)) return false;
    for (size_t i = 0; i < digest_size(kind); ++i) {
        const int hi = hex_value(value[2 * i]), lo = hex_value(value[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        p.digest[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // Set only after every digit was good: a bad value may have overwritten bytes of the digest,
    // but does not mark it as done.
    p.digest_kind = kind;
    p.digest_state = DigestState::Done;
    return true;
}
}  // namespace

namespace {
// Up to 18 digits at s[i], i past them: how many. Within 18, no number
// overflows 63 bits; a 19th is for the caller to find where it looks for
// the number's end.
size_t digits_here(const char* s, size_t n, size_t& i, uint64_t& v) {
    const size_t from = i;
    v = 0;
    while (i < n && i - from < 18) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(s[i])) - '0';
        if (d > 9) break;
        v = v * 10 + d;
        ++i;
    }
    return i - from;
}

// The common values read as they are passed: a uid, a gid or a time whose
// digits end at a blank or at the end, each as read_prop_value would have
// it. False, i where it was, for anything else, which read_prop_value then
// reads or refuses.
bool read_number_here(unsigned bit, const char* s, size_t n, size_t& i, EntryProps& p) {
    const size_t from = i;
    auto ended = [&] { return i == n || is_blank(s[i]); };
    uint64_t v = 0;
    if (bit == kPropUid || bit == kPropGid) {
        // A number of 19 digits stops after 18 with a digit still ahead, so it has not ended here;
        // i goes back and the general reader decides.
        if (digits_here(s, n, i, v) == 0 || !ended() || v > UINT32_MAX) {
            i = from;
            return false;
        }
        (bit == kPropUid ? p.uid : p.gid) = static_cast<uint32_t>(v);
        return true;
    }
    if (bit != kPropTime) return false;
    const bool negative = i < n && s[i] == '-';
    if (negative) ++i;
    uint64_t ns = 0;
    if (digits_here(s, n, i, v) == 0 || i == n || s[i] != '.') {
        i = from;
        return false;
    }
    ++i;
    if (digits_here(s, n, i, ns) != 9 || !ended()) {
        i = from;
        return false;
    }
    // p is written only now, with both parts read, so a failed try leaves nothing behind for the
    // general reader.
    p.sec = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    p.nsec = static_cast<int32_t>(ns);
    return true;
}
}  // namespace

// The key's length picks the few words worth comparing. An unknown key gives 0, which both readers
// refuse.
unsigned prop_key_bit(std::string_view key) {
    switch (key.size()) {
    case 3: return key == "uid" ? kPropUid : key == "gid" ? kPropGid : 0;
    case 4:
        return key == "type"   ? kPropType
               : key == "mode" ? kPropMode
               : key == "time" ? kPropTime
               : key == "link" ? kPropLink
                               : 0;
    case 6: return key == "sha256" ? kPropSha256 : key == "xxh128" ? kPropXxh128 : 0;
    default: return 0;
    }
}

// Reads a single word, split at its first '=', so later ones belong to the value. Unlike
// read_prop_words it neither notices a repeated key nor sets p.known.
bool read_prop_token(std::string_view token, EntryProps& p, std::string& link_token, bool& has_link) {
    const size_t eq = token.find('=');
    if (eq == std::string_view::npos) return false;
    const unsigned bit = prop_key_bit(token.substr(0, eq));
    return bit && read_prop_value(bit, token.substr(eq + 1), p, link_token, has_link);
}

// Blank or empty words are a success that leaves p.known as it was. seen is added to, not reset,
// so a key already in it on entry is refused as a repeat. After a false, p keeps what was read
// before the bad word.
bool read_prop_words(std::string_view words, EntryProps& p, std::string& link_token, bool& has_link, unsigned& seen) {
    const char* s = words.data();
    const size_t n = words.size();
    for (size_t i = 0;;) {
        while (i < n && is_blank(s[i])) ++i;
        if (i == n) return true;
        const size_t key = i;
        while (i < n && s[i] != '=' && !is_blank(s[i])) ++i;
        if (i == n || s[i] != '=') return false;
        const unsigned bit = prop_key_bit(std::string_view(s + key, i - key));
        if (!bit || (seen & bit)) return false;
        const size_t value = ++i;
        // On success i stands past the number; on failure it is still at the value, which the loop
        // below then measures for the general reader.
        if (!read_number_here(bit, s, n, i, p)) {
            while (i < n && !is_blank(s[i])) ++i;
            if (!read_prop_value(bit, std::string_view(s + value, i - value), p, link_token, has_link)) return false;
        }
        seen |= bit;
        p.known = true;
    }
}

// Returns the bits of those checks that were asked for and found a difference, m being the
// recorded side and a the actual one; 0 means none did.
unsigned prop_differences(const EntryProps& m, std::string_view master_link, bool master_has_link, const EntryProps& a,
                          std::string_view actual_link, unsigned checks, int64_t time_step_ns, int64_t master_size,
                          int64_t actual_size) {
    unsigned d = 0;
    if ((checks & CHECK_TYPE) && m.type != a.type) d |= CHECK_TYPE;
    // A link's own bits are not its to have: Linux gives every link 0777.
    if ((checks & CHECK_MODE) && m.perm != a.perm && !(m.type == EntryType::Link && a.type == EntryType::Link))
        d |= CHECK_MODE;
    if ((checks & CHECK_OWNER) && m.uid != a.uid) d |= CHECK_OWNER;
    if ((checks & CHECK_GROUP) && m.gid != a.gid) d |= CHECK_GROUP;
    if ((checks & CHECK_SIZE) && master_size != actual_size) d |= CHECK_SIZE;
    // A step of 0 or less counts as 1. Larger steps compare whole steps, not distance: with 2
    // seconds, 10.9 and 11.0 both fall in step 5, while 11.9 and 12.0 fall in steps 5 and 6 and
    // differ.
    const int64_t step = time_step_ns > 1 ? time_step_ns : 1;
    // In steps of one the times themselves, without a division an entry.
    if ((checks & CHECK_TIME) && (step == 1 ? static_cast<__int128>(m.sec) * 1000000000 + m.nsec !=
                                                  static_cast<__int128>(a.sec) * 1000000000 + a.nsec
                                            : in_steps(m.sec, m.nsec, step) != in_steps(a.sec, a.nsec, step)))
        d |= CHECK_TIME;
    // Looked at when either side is a link. If only one is, that alone is the difference; if both
    // are, their targets decide.
    if ((checks & CHECK_LINK) && (master_has_link || a.type == EntryType::Link) &&
        (master_has_link != (a.type == EntryType::Link) || master_link != actual_link))
        d |= CHECK_LINK;
    // Without a recorded digest, or when the actual entry is not a file, no content difference is
    // reported, even if the check was asked for.
    if ((checks & CHECK_CONTENT) && m.digest_state == DigestState::Done && a.type == EntryType::File) {
        // A file read as it changed, or not read, is not the one recorded as far as anyone can tell.
        if (a.digest_state != DigestState::Done || a.digest_kind != m.digest_kind) {
            d |= CHECK_CONTENT;
        } else {
            for (size_t i = 0; i < digest_size(m.digest_kind); ++i)
                if (m.digest[i] != a.digest[i]) {
                    d |= CHECK_CONTENT;
                    break;
                }
        }
    }
    return d;
}

std::string octal_perm(uint16_t perm) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", perm & 07777u);
    return buf;
}

std::string perm_text(uint16_t perm) {
    std::string s = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (!(perm & (0400 >> i))) s[i] = '-';
    // Runs after the loop above, because it reads the x or '-' left there: 04755 gives
    // "rwsr-xr-x", while 04644, without the execute bit, gives "rwSr--r--".
    auto special = [&](int at, unsigned bit, char lower, char upper) {
        if (perm & bit) s[at] = s[at] == 'x' ? lower : upper;
    };
    special(2, 04000, 's', 'S');
    special(5, 02000, 's', 'S');
    special(8, 01000, 't', 'T');
    return s + " (" + octal_perm(perm) + ")";
}

std::string iso_utc_ns(int64_t sec, int32_t nsec) {
    // The proleptic Gregorian calendar of any year, from days since 1970.
    const int64_t days = sec / 86400 - (sec % 86400 < 0 ? 1 : 0);
    const int64_t in_day = sec - days * 86400;
    // Years are counted from 1 March, which puts the leap day last, in eras of 400 years or 146097
    // days. For day 0, z is 719468, era 4, doe 135080, yoe 369 and doy 306.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. Going on with doy 306, mp is 10, so day is 1 and month 1;
    // January and February belong to the next calendar year, hence 369 + 1600 + 1 = 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%09" PRId32 "Z",
                  year, month, day, in_day / 3600, in_day / 60 % 60, in_day % 60, nsec);
    return buf;
}

std::string digest_hex(const EntryProps& p) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    // The kind sets the length, so an entry whose kind is None gives an empty string.
    for (size_t i = 0; i < digest_size(p.digest_kind); ++i) {
        s += kHex[p.digest[i] >> 4];
        s += kHex[p.digest[i] & 15];
    }
    return s;
}

}  // namespace travo
