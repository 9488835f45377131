#include "master/read_master.h"

#include <algorithm>

#include "base/form_line.h"
#include "base/master_format.h"
#include "base/origin_line.h"
#include "base/pattern_lists.h"
#include "console/fatal.h"
#include "master/master_reader.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "tree/patterns.h"

namespace travo {

namespace {
// The end of a run whose master file is damaged.
RunEnd structure_error() { return failed(Message::MasterStructure); }

// The longest token of each kind a master file can hold. Reading stops just
// past the bound, so a damaged file never grows a token without limit.
// A value: a 64-bit size with its sign, or six digits of a date or a time.
constexpr size_t kValueLimit = 20;

// A name is at most the form's name limit in bytes: 12 for an 8.3 name
// (the DOS field holds 13, as a list item does), 255 in the OS/2 build,
// which lists no host name of more bytes, whatever its characters in UTF-8.
// The shade form swaps a blank byte for one 0xB0 byte and keeps the length.
size_t name_limit(const RunState& rs) { return std::max(rs.traits().name_limit, rs.traits().pattern_limit); }

// The reader of this run's master file, made at its first word.
MasterReader& reader(RunState& rs) {
    if (!rs.master_reader || rs.master_reader->stream() != rs.master_fp.get())
        rs.master_reader = {
            new MasterReader(
                *rs.master_fp,
                std::max({name_limit(rs), kValueLimit, rs.traits().master_form ? kPropTokenMost : size_t{0}}) + 1,
                rs.traits().master_form != nullptr, rs.feed_settings),
            [](MasterReader* r) { delete r; }};
    return *rs.master_reader;
}

// A word of the header or of a list, at most `limit` bytes.
std::string_view next_word(RunState& rs, size_t limit) {
    std::string_view w;
    if (!reader(rs).scanner().word(w, limit + 1) || w.size() > limit) throw structure_error();
    return w;
}

// A value token, at most as long as a value may be.
MasterToken next_value(RunState& rs) {
    MasterToken t;
    if (!reader(rs).next(t) || t.text.size() > kValueLimit) throw structure_error();
    return t;
}

// A size, a date or a time: a whole decimal number within [lo, hi].
int64_t decimal_field(RunState& rs, int64_t lo, int64_t hi) {
    const MasterToken t = next_value(rs);
    if (!t.decimal_ok || t.decimal < lo || t.decimal > hi) throw structure_error();
    return t.decimal;
}

// A date or a time is a number, whatever its digits say: a day 32 or a
// second 63 is read as the number it is and found to differ, as a stored
// date that no packed word can give never equals a listed one.
int32_t field_number(RunState& rs) { return static_cast<int32_t>(decimal_field(rs, INT32_MIN, INT32_MAX)); }
}  // namespace

void read_master_header(RunState& rs) {
    // A file with no word at all has an empty header, which names no kind.
    std::string_view token;
    if (!reader(rs).scanner().word(token, kHeaderLimit + 1)) token = {};
    if (!is_master_header(token)) throw structure_error();
    if (token.find("!NOTREE") != std::string_view::npos)
        rs.options &= ~OPT_SUBTREE;
    else
        rs.options |= OPT_SUBTREE;
    for (const PatternList& l : kPatternLists) {
        const char tag[] = {'.', l.letter};
        if (token.find(std::string_view(tag, 2)) != std::string_view::npos) rs.options |= l.option;
    }
}

void read_pattern_lines(RunState& rs) {
    for (const PatternList& l : kPatternLists)
        if (rs.options & l.option) read_pattern_list(rs, rs.*l.head, l.letter);
}

void read_pattern_list(RunState& rs, PatternNode* head, char letter) {
    const size_t limit = rs.traits().pattern_limit;
    const char tag = next_word(rs, name_limit(rs))[0];
    std::string item(next_word(rs, limit));
    if (tag != letter) throw structure_error();
    PatternNode* current = head;
    while (current->next) current = current->next;
    // A file that ends before "<==" is a structure error, not a list.
    while (item != "<==") {
        // Patterns are matched against upper-case names, as the command
        // line's are: a hand-written lower-case item selects the same.
        if (!rs.traits().case_sensitive) make_upper(item);
        current = append_pattern(rs, current, item);
        item = next_word(rs, limit);
    }
    current->next = nullptr;
}

namespace {
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// White space skipped; whether the next bytes begin with `prefix`, which
// stay unread either way.
bool next_begins_with(TextStream& s, std::string_view prefix) {
    for (;;) {
        std::string_view b = s.buffered();
        size_t i = 0;
        while (i < b.size() && is_white(b[i])) ++i;
        s.consume(i);
        if (i < b.size()) break;
        if (!s.read_more()) return false;
    }
    while (s.buffered().size() < prefix.size() && s.read_more()) {}
    return s.buffered().substr(0, prefix.size()) == prefix;
}

// The rest of the line, its line end read and left out; false, with the
// line read to its end, when it is longer than `most`.
bool read_bounded_line(TextStream& s, std::string& line, size_t most) {
    line.clear();
    bool whole = true;
    for (;;) {
        const std::string_view b = s.buffered();
        const size_t lf = b.find('\n');
        const std::string_view part = b.substr(0, lf);
        if (whole && line.size() + part.size() <= most)
            line.append(part);
        else
            whole = false;
        if (lf != std::string_view::npos) {
            s.consume(lf + 1);
            break;
        }
        s.consume(b.size());
        if (!s.read_more()) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return whole;
}
}  // namespace

void read_master_form(RunState& rs) {
    TextStream& s = *rs.master_fp;
    std::optional<std::string> form;
    if (next_begins_with(s, kFormKeyword)) {
        std::string line;
        // A line too long to be a form line names no form this reads.
        form = read_bounded_line(s, line, kHeaderLimit) ? parse_form_line(line) : std::nullopt;
        if (!form) form = std::string();
    }
    // A form line that names no form this reads is no file of any form.
    const char* own = rs.traits().master_form;
    if (form ? own && *form == own : !own) return;
    rs.platform->process().tell_user(
        form ? "the master file was written by travo's " + (form->empty() ? std::string("unknown") : *form) +
                   " form, which spells names as this build does not: it cannot be read here"
             : std::string("the master file was written by a build of the system's own format, without a form "
                           "line: it cannot be read here"));
    throw failed(Message::MasterOfAnotherBuild);
}

namespace {
// A line of travo's own form on the tree as the create found it: the steps
// of its times, or the digest taken. False, nothing read, for another line;
// a damaged one is a structure error.
bool read_tree_line(RunState& rs, TextStream& s, std::string& line) {
    if (!rs.traits().master_form) return false;
    for (std::string_view keyword : {kTimeStepKeyword, kDigestKeyword}) {
        if (!next_begins_with(s, keyword) ||
            (s.buffered().size() > keyword.size() && !is_white(s.buffered()[keyword.size()])))
            continue;
        if (!read_bounded_line(s, line, kHeaderLimit)) throw structure_error();
        std::string_view value = std::string_view(line).substr(keyword.size());
        while (!value.empty() && is_white(value.front())) value.remove_prefix(1);
        while (!value.empty() && is_white(value.back())) value.remove_suffix(1);
        if (keyword == kDigestKeyword) {
            rs.master_digest = digest_of_name(value);
            if (rs.master_digest == DigestKind::None) throw structure_error();
        } else {
            int64_t step = 0;
            if (!parse_decimal(value, step) || step < 1 || step > 3600LL * 1000000000) throw structure_error();
            rs.master_time_step_ns = step;
        }
        return true;
    }
    return false;
}
}  // namespace

void read_master_origin(RunState& rs) {
    // Before the feed starts, so the stream is this thread's.
    TextStream& s = *rs.master_fp;
    std::string line;
    while (next_begins_with(s, "//")) {
        if (read_tree_line(rs, s, line)) continue;
        const bool ours =
            !rs.master_origin.present && next_begins_with(s, kOriginKeyword) &&
            (s.buffered().size() == kOriginKeyword.size() || is_white(s.buffered()[kOriginKeyword.size()]));
        if (!ours) {
            s.skip_line();
            continue;
        }
        // A damaged origin cannot say which tree this is: the file is
        // refused as any damaged line of it is.
        if (!read_bounded_line(s, line, kOriginLineMost) || !parse_origin_line(line, rs.master_origin))
            throw structure_error();
        // The lines of the tree's times and digests follow it.
        if (!rs.traits().master_form) return;
    }
}

void skip_line(RunState& rs) {
    // To the next line feed: the tokens before it go, a comment or a marker
    // among them with the rest of its line.
    MasterReader& r = reader(rs);
    MasterToken t;
    while (r.next(t)) {
        if (t.line_feeds > 0) {
            --t.line_feeds;
            r.put_back(t);
            return;
        }
        if (t.kind == MasterToken::Comment) return;
        if (t.kind == MasterToken::Marker) {
            r.marker_rest(t, nullptr);
            return;
        }
    }
}

bool listing_left_out(RunState& rs) {
    MasterReader& r = reader(rs);
    MasterToken t;
    if (!r.next(t)) return false;
    if (t.kind == MasterToken::Comment && t.text == kUnreadKeyword) return true;
    r.put_back(t);
    return false;
}

void check_master_end(RunState& rs) {
    // A comment may follow, as an editor or a user leaves one; an entry or
    // an end marker there is the sign of broken nesting.
    MasterReader& r = reader(rs);
    MasterToken t;
    while (r.next(t))
        if (t.kind != MasterToken::Comment) throw structure_error();
}

void check_master_cut(RunState& rs) {
    if (rs.traits().master_form) throw structure_error();
}

bool next_listing_entry(RunState& rs, std::string& name, MasterEntry& entry, bool& at_marker,
                        std::string* marker_rest) {
    at_marker = false;
    MasterReader& r = reader(rs);
    const size_t limit = name_limit(rs);
    MasterToken t;
    for (;;) {
        if (!r.next(t)) return false;
        // A comment goes to its line end whatever its length.
        if (t.kind == MasterToken::Comment) continue;
        if (t.text.size() > limit) throw structure_error();
        if (t.kind == MasterToken::Marker) {
            at_marker = true;
            r.marker_rest(t, marker_rest);
            return false;
        }
        if (rs.traits().name_ok && !rs.traits().name_ok(t.text)) throw structure_error();
        name.assign(t.text);
        entry = read_entry_values(rs);
        return true;
    }
}

namespace {
// travo's own form: the tokens after the attribute word on its line are the
// entry's properties, each key at most once; the next line's name ends them.
// An entry written without them (by an older travo) is compared on what it
// holds. Properties without a type, mode, owner, group and time are damaged.
void read_entry_props(RunState& rs, MasterEntry& e) {
    MasterReader& r = reader(rs);
    MasterToken t;
    unsigned seen = 0;
    while (r.next(t)) {
        if (t.line_feeds > 0 || t.kind != MasterToken::Word) {
            r.put_back(t);
            break;
        }
        // The reader may give the line's properties as one word, blanks inside.
        if (!read_prop_words(t.text, e.props, e.link, e.has_link, seen)) throw structure_error();
    }
    if (!e.props.known) return;
    if ((seen & kPropsNeeded) != kPropsNeeded || e.has_link != (e.props.type == EntryType::Link))
        throw structure_error();
}
}  // namespace

MasterEntry read_entry_values(RunState& rs) {
    // Each value as wide as its field: a size of 64 bits (a negative one is a
    // size over 2 GiB written as 32 bits), a date and a time of 32, and an
    // attribute word of 16. A wider value is refused, not cut: cut, a mode
    // could gain or lose the directory bit, and with it the nesting the
    // listing is read by.
    MasterEntry e;
    e.size = decimal_field(rs, INT32_MIN, INT64_MAX);
    e.date = field_number(rs);
    e.time = field_number(rs);
    const MasterToken mode = next_value(rs);
    if (!mode.mode_ok) throw structure_error();
    e.mode = mode.mode;
    if (rs.traits().master_form) read_entry_props(rs, e);
    return e;
}

void start_master_feed(RunState& rs) {
    MasterReader& r = reader(rs);
    const MasterFeedSettings& s = r.settings();
    const bool wanted = s.mode == MasterFeedSettings::Mode::Thread ||
                        (s.mode == MasterFeedSettings::Mode::Auto && rs.master_size >= s.thread_from);
    // Through the nested listings, the host is told where the walk goes.
    if (wanted) r.start_feed(*rs.platform, (rs.options & OPT_SUBTREE) ? rs.search_path : std::string());
}

}  // namespace travo
