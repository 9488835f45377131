#include "master/read_master.h"

#include <cerrno>
#include <cstdlib>

#include "master/master_format.h"
#include "platform/ascii.h"
#include "run/fatal.h"
#include "tree/patterns.h"

namespace travo {

namespace {
[[noreturn]] void structure_error(RunState& rs) { fatal_cleanup(rs, "ERROR - Master file structure error."); }

std::string next_token(RunState& rs) {
    std::string t;
    if (!rs.master_fp->read_token(t)) structure_error(rs);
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
    if (!rs.master_fp->read_token(name)) return Token::EndOfFile;
    if (equal_fold(name, kEndMarker)) return Token::EndMarker;
    if (name.compare(0, 2, "//") == 0) return Token::Comment;
    return Token::Entry;
}
}  // namespace

void read_master_header(RunState& rs) {
    std::string token;
    rs.master_fp->read_token(token);
    if (token.find("!NOTREE") != std::string::npos)
        rs.options &= ~OPT_SUBTREE;
    else if (token.find("!SUBTREE") != std::string::npos)
        rs.options |= OPT_SUBTREE;
    else
        structure_error(rs);
    if (token.find(".I") != std::string::npos) rs.options |= OPT_INCLUDE;
    if (token.find(".E") != std::string::npos) rs.options |= OPT_EXCLUDE;
    if (token.find(".X") != std::string::npos) rs.options |= OPT_EXCLUDE_DIRS;
}

void read_pattern_lines(RunState& rs) {
    if (rs.options & OPT_INCLUDE) read_pattern_list(rs, rs.include_list, 'I');
    if (rs.options & OPT_EXCLUDE) read_pattern_list(rs, rs.exclude_list, 'E');
    if (rs.options & OPT_EXCLUDE_DIRS) read_pattern_list(rs, rs.exclude_dir_list, 'X');
}

void read_pattern_list(RunState& rs, PatternNode* head, char letter) {
    std::string tag = next_token(rs);
    std::string item = next_token(rs);
    if (tag[0] != letter) structure_error(rs);
    PatternNode* current = head;
    while (current->next) current = current->next;
    // A file that ends before "<==" is a structure error, not a list.
    while (item != "<==") {
        current = append_pattern(rs, current, item);
        item = next_token(rs);
    }
    current->next = nullptr;
}

void skip_line(RunState& rs) { rs.master_fp->skip_line(); }

void check_master_end(RunState& rs) {
    std::string token;
    if (rs.master_fp->read_token(token)) structure_error(rs);
}

bool next_listing_entry(RunState& rs, std::string& name, MasterEntry& entry, bool& at_marker) {
    at_marker = false;
    for (;;) {
        switch (read_listing_token(rs, name)) {
            case Token::EndOfFile:
                return false;
            case Token::EndMarker:
                at_marker = true;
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
    MasterEntry e;
    e.size = number(rs, next_token(rs), 10, INT64_MIN, INT64_MAX);
    e.date = static_cast<int32_t>(number(rs, next_token(rs), 10, INT32_MIN, INT32_MAX));
    e.time = static_cast<int32_t>(number(rs, next_token(rs), 10, INT32_MIN, INT32_MAX));
    e.mode = static_cast<uint16_t>(number(rs, next_token(rs), 16, 0, 0xffffffffLL));
    return e;
}

}  // namespace travo
