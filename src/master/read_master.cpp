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

// A date or a time is a number, whatever its digits say: a day 32 or a
// second 63 is read as the number it is and found to differ, as a stored
// date that no packed word can give never equals a listed one.
int32_t field_number(RunState& rs) {
    return static_cast<int32_t>(number(rs, next_token(rs, kValueLimit), 10, INT32_MIN, INT32_MAX));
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
    // A comment may follow, as an editor or a user leaves one; an entry or
    // an end marker there is the sign of broken nesting.
    std::string token;
    while (rs.master_fp->read_token(token, 2)) {
        if (token.compare(0, 2, "//") != 0) structure_error(rs);
        skip_line(rs);
    }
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
    // Each value as wide as its field: a size of 64 bits (a negative one is a
    // size over 2 GiB written as 32 bits), a date and a time of 32, and an
    // attribute word of 16. A wider value is refused, not cut: cut, a mode
    // could gain or lose the directory bit, and with it the nesting the
    // listing is read by.
    MasterEntry e;
    e.size = number(rs, next_token(rs, kValueLimit), 10, INT32_MIN, INT64_MAX);
    e.date = field_number(rs);
    e.time = field_number(rs);
    e.mode = static_cast<uint16_t>(number(rs, next_token(rs, kValueLimit), 16, 0, 0xffff));
    return e;
}

}  // namespace travo
