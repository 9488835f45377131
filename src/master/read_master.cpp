#include "master/read_master.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/master_format.h"
#include "base/pattern_lists.h"
#include "base/ascii.h"
#include "console/fatal.h"
#include "tree/patterns.h"

namespace travo {

namespace {
[[noreturn]] void structure_error(RunState& rs) { fatal_cleanup(rs, "ERROR - Master file structure error."); }

// The longest token of each kind a master file can hold. Reading stops just
// past the bound, so a damaged file never grows a token without limit.
// The header field holds 39 characters; the writer's longest header has 15.
constexpr size_t kHeaderLimit = 39;
// A value: a 64-bit size with its sign, or six digits of a date or a time.
constexpr size_t kValueLimit = 20;

// A name is at most the form's name limit in bytes: 12 for an 8.3 name
// (the DOS field holds 13, as a list item does), 255 in the OS/2 build,
// which lists no host name of more bytes, whatever its characters in UTF-8.
// The shade form swaps a blank byte for one 0xB0 byte and keeps the length.
size_t name_limit(const RunState& rs) { return std::max(rs.traits().name_limit, rs.traits().pattern_limit); }

std::string next_token(RunState& rs, size_t limit) {
    std::string t;
    if (!rs.master_fp->read_token(t, limit) || t.size() > limit) structure_error(rs);
    return t;
}

// A whole token as a number of the given base, within [lo, hi].
long long number(RunState& rs, const std::string& t, int base, long long lo, long long hi) {
    const char* s = t.c_str();
    if (base == 16 && (t.rfind("0x", 0) == 0 || t.rfind("0X", 0) == 0)) s += 2;
    if (*s == '\0') structure_error(rs);
    char* end = nullptr;
    errno = 0;
    long long v = base == 16 ? static_cast<long long>(std::strtoull(s, &end, 16)) : std::strtoll(s, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi || (base == 16 && (*s == '-' || *s == '+')))
        structure_error(rs);
    return v;
}
enum class Token { Entry, Comment, EndMarker, EndOfFile };

// The next name token of a listing, and what it is.
Token read_listing_token(RunState& rs, std::string& name) {
    const size_t limit = name_limit(rs);
    if (!rs.master_fp->read_token(name, limit)) return Token::EndOfFile;
    // A comment goes to its line end whatever its length.
    if (name.compare(0, 2, "//") == 0) return Token::Comment;
    if (name.size() > limit) structure_error(rs);
    if (equal_fold(name, kEndMarker)) return Token::EndMarker;
    return Token::Entry;
}

// A date or time number whose three two-digit fields stay within what the
// packed words can give: the first up to 31, the others up to their maxima.
int32_t packed_number(RunState& rs, int second_max, int third_max) {
    long long v = number(rs, next_token(rs, kValueLimit), 10, 0, 999999);
    if (v / 10000 > 31 || v / 100 % 100 > second_max || v % 100 > third_max) structure_error(rs);
    return static_cast<int32_t>(v);
}
}  // namespace

void read_master_header(RunState& rs) {
    std::string token;
    rs.master_fp->read_token(token, kHeaderLimit);
    if (token.size() > kHeaderLimit) structure_error(rs);
    if (token.find("!NOTREE") != std::string::npos)
        rs.options &= ~OPT_SUBTREE;
    else if (token.find("!SUBTREE") != std::string::npos)
        rs.options |= OPT_SUBTREE;
    else
        structure_error(rs);
    for (const PatternList& l : kPatternLists)
        if (token.find(std::string{'.', l.letter}) != std::string::npos) rs.options |= l.option;
}

void read_pattern_lines(RunState& rs) {
    for (const PatternList& l : kPatternLists)
        if (rs.options & l.option) read_pattern_list(rs, rs.*l.head, l.letter);
}

void read_pattern_list(RunState& rs, PatternNode* head, char letter) {
    const size_t limit = rs.traits().pattern_limit;
    std::string tag = next_token(rs, name_limit(rs));
    std::string item = next_token(rs, limit);
    if (tag[0] != letter) structure_error(rs);
    PatternNode* current = head;
    while (current->next) current = current->next;
    // A file that ends before "<==" is a structure error, not a list.
    while (item != "<==") {
        // Patterns are matched against upper-case names, as the command
        // line's are: a hand-written lower-case item selects the same.
        make_upper(item);
        current = append_pattern(rs, current, item);
        item = next_token(rs, limit);
    }
    current->next = nullptr;
}

void skip_line(RunState& rs) { rs.master_fp->skip_line(); }

void check_master_end(RunState& rs) {
    std::string token;
    if (rs.master_fp->read_token(token)) structure_error(rs);
}

bool next_listing_entry(RunState& rs, std::string& name, MasterEntry& entry, bool& at_marker,
                        std::string* marker_rest) {
    at_marker = false;
    for (;;) {
        switch (read_listing_token(rs, name)) {
            case Token::EndOfFile:
                return false;
            case Token::EndMarker:
                at_marker = true;
                if (marker_rest)
                    rs.master_fp->read_line(*marker_rest);
                else
                    skip_line(rs);
                return false;
            case Token::Comment:
                skip_line(rs);
                continue;
            case Token::Entry:
                entry = read_entry_values(rs);
                return true;
        }
    }
}

MasterEntry read_entry_values(RunState& rs) {
    // Each value within what the writer can write: a size as the host gives
    // it, a date DDMMYY and a time HHMMSS of the packed words' fields (day to
    // 31, month to 15, year to 99; hours to 31, minutes to 63, seconds to 62),
    // an attribute byte.
    MasterEntry e;
    e.size = number(rs, next_token(rs, kValueLimit), 10, 0, INT64_MAX);
    e.date = packed_number(rs, 15, 99);
    e.time = packed_number(rs, 63, 62);
    e.mode = static_cast<uint16_t>(number(rs, next_token(rs, kValueLimit), 16, 0, 0xff));
    return e;
}

}  // namespace travo
