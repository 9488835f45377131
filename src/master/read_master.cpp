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
size_t name_limit(const RunAsked& asked) { return std::max(asked.traits().name_limit, asked.traits().pattern_limit); }

// The reader of this run's master file, made at its first word.
MasterReader& reader(const RunAsked& asked, RunHeld& held) {
    if (!held.master_reader || held.master_reader->stream() != held.master_fp.get())
        held.master_reader = {
            new MasterReader(
                *held.master_fp,
                std::max({name_limit(asked), kValueLimit, asked.traits().master_form ? kPropTokenMost : size_t{0}}) + 1,
                asked.traits().master_form != nullptr, asked.feed_settings),
            [](MasterReader* r) { delete r; }};
    return *held.master_reader;
}

// A word of the header or of a list, at most `limit` bytes.
std::string_view next_word(const RunAsked& asked, RunHeld& held, size_t limit) {
    std::string_view w;
    if (!reader(asked, held).scanner().word(w, limit + 1) || w.size() > limit) throw structure_error();
    return w;
}

// A value token, at most as long as a value may be.
MasterToken next_value(const RunAsked& asked, RunHeld& held) {
    MasterToken t;
    if (!reader(asked, held).next(t) || t.text.size() > kValueLimit) throw structure_error();
    return t;
}

// A size, a date or a time: a whole decimal number within [lo, hi].
int64_t decimal_field(const RunAsked& asked, RunHeld& held, int64_t lo, int64_t hi) {
    const MasterToken t = next_value(asked, held);
    if (!t.decimal_ok || t.decimal < lo || t.decimal > hi) throw structure_error();
    return t.decimal;
}

// A date or a time is a number, whatever its digits say: a day 32 or a
// second 63 is read as the number it is and found to differ, as a stored
// date that no packed word can give never equals a listed one.
int32_t field_number(const RunAsked& asked, RunHeld& held) {
    return static_cast<int32_t>(decimal_field(asked, held, INT32_MIN, INT32_MAX));
}
}  // namespace

void read_master_header(RunAsked& asked, RunHeld& held) {
    // A file with no word at all has an empty header, which names no kind.
    std::string_view token;
    if (!reader(asked, held).scanner().word(token, kHeaderLimit + 1)) token = {};
    if (!is_master_header(token)) throw structure_error();
    if (token.find("!NOTREE") != std::string_view::npos)
        asked.options &= ~OPT_SUBTREE;
    else
        asked.options |= OPT_SUBTREE;
    for (const PatternList& l : kPatternLists) {
        const char tag[] = {'.', l.letter};
        if (token.find(std::string_view(tag, 2)) != std::string_view::npos) asked.options |= l.option;
    }
}

void read_pattern_lines(const RunAsked& asked, RunHeld& held) {
    for (const PatternList& l : kPatternLists)
        if (asked.options & l.option) read_pattern_list(asked, held, asked.*l.head, l.letter);
}

void read_pattern_list(const RunAsked& asked, RunHeld& held, PatternNode* head, char letter) {
    const size_t limit = asked.traits().pattern_limit;
    const char tag = next_word(asked, held, name_limit(asked))[0];
    std::string item(next_word(asked, held, limit));
    if (tag != letter) throw structure_error();
    PatternNode* current = head;
    while (current->next) current = current->next;
    // A file that ends before "<==" is a structure error, not a list.
    while (item != "<==") {
        // Patterns are matched against upper-case names, as the command
        // line's are: a hand-written lower-case item selects the same.
        if (!asked.traits().case_sensitive) make_upper(item);
        current = append_pattern(held.arena, current, item);
        item = next_word(asked, held, limit);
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

void read_master_form(Platform& platform, const RunAsked& asked, RunHeld& held) {
    TextStream& s = *held.master_fp;
    std::optional<std::string> form;
    if (next_begins_with(s, kFormKeyword)) {
        std::string line;
        // A line too long to be a form line names no form this reads.
        form = read_bounded_line(s, line, kHeaderLimit) ? parse_form_line(line) : std::nullopt;
        if (!form) form = std::string();
    }
    // A form line that names no form this reads is no file of any form.
    const char* own = asked.traits().master_form;
    if (form ? own && *form == own : !own) return;
    platform.process().tell_user(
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
bool read_tree_line(const RunAsked& asked, RunHeld& held, TextStream& s, std::string& line) {
    if (!asked.traits().master_form) return false;
    for (std::string_view keyword : {kTimeStepKeyword, kDigestKeyword}) {
        if (!next_begins_with(s, keyword) ||
            (s.buffered().size() > keyword.size() && !is_white(s.buffered()[keyword.size()])))
            continue;
        if (!read_bounded_line(s, line, kHeaderLimit)) throw structure_error();
        std::string_view value = std::string_view(line).substr(keyword.size());
        while (!value.empty() && is_white(value.front())) value.remove_prefix(1);
        while (!value.empty() && is_white(value.back())) value.remove_suffix(1);
        if (keyword == kDigestKeyword) {
            held.master.digest = digest_of_name(value);
            if (held.master.digest == DigestKind::None) throw structure_error();
        } else {
            int64_t step = 0;
            if (!parse_decimal(value, step) || step < 1 || step > 3600LL * 1000000000) throw structure_error();
            held.master.time_step_ns = step;
        }
        return true;
    }
    return false;
}
}  // namespace

void read_master_origin(const RunAsked& asked, RunHeld& held) {
    // Before the feed starts, so the stream is this thread's.
    TextStream& s = *held.master_fp;
    std::string line;
    while (next_begins_with(s, "//")) {
        if (read_tree_line(asked, held, s, line)) continue;
        const bool ours =
            !held.master.origin.present && next_begins_with(s, kOriginKeyword) &&
            (s.buffered().size() == kOriginKeyword.size() || is_white(s.buffered()[kOriginKeyword.size()]));
        if (!ours) {
            s.skip_line();
            continue;
        }
        // A damaged origin cannot say which tree this is: the file is
        // refused as any damaged line of it is.
        if (!read_bounded_line(s, line, kOriginLineMost) || !parse_origin_line(line, held.master.origin))
            throw structure_error();
        // The lines of the tree's times and digests follow it.
        if (!asked.traits().master_form) return;
    }
}

void skip_line(const RunAsked& asked, RunHeld& held) {
    // To the next line feed: the tokens before it go, a comment or a marker
    // among them with the rest of its line.
    MasterReader& r = reader(asked, held);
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

bool listing_left_out(const RunAsked& asked, RunHeld& held) {
    MasterReader& r = reader(asked, held);
    MasterToken t;
    if (!r.next(t)) return false;
    if (t.kind == MasterToken::Comment && t.text == kUnreadKeyword) return true;
    r.put_back(t);
    return false;
}

void check_master_end(const RunAsked& asked, RunHeld& held) {
    // A comment may follow, as an editor or a user leaves one; an entry or
    // an end marker there is the sign of broken nesting.
    MasterReader& r = reader(asked, held);
    MasterToken t;
    while (r.next(t))
        if (t.kind != MasterToken::Comment) throw structure_error();
}

void check_master_cut(const RunAsked& asked) {
    if (asked.traits().master_form) throw structure_error();
}

bool next_listing_entry(const RunAsked& asked, RunHeld& held, std::string& name, MasterEntry& entry, bool& at_marker,
                        std::string* marker_rest) {
    at_marker = false;
    MasterReader& r = reader(asked, held);
    const size_t limit = name_limit(asked);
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
        if (asked.traits().name_ok && !asked.traits().name_ok(t.text)) throw structure_error();
        name.assign(t.text);
        entry = read_entry_values(asked, held);
        return true;
    }
}

namespace {
// travo's own form: the tokens after the attribute word on its line are the
// entry's properties, each key at most once; the next line's name ends them.
// An entry written without them (by an older travo) is compared on what it
// holds. Properties without a type, mode, owner, group and time are damaged.
void read_entry_props(const RunAsked& asked, RunHeld& held, MasterEntry& e) {
    MasterReader& r = reader(asked, held);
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

MasterEntry read_entry_values(const RunAsked& asked, RunHeld& held) {
    // Each value as wide as its field: a size of 64 bits (a negative one is a
    // size over 2 GiB written as 32 bits), a date and a time of 32, and an
    // attribute word of 16. A wider value is refused, not cut: cut, a mode
    // could gain or lose the directory bit, and with it the nesting the
    // listing is read by.
    MasterEntry e;
    e.size = decimal_field(asked, held, INT32_MIN, INT64_MAX);
    e.date = field_number(asked, held);
    e.time = field_number(asked, held);
    const MasterToken mode = next_value(asked, held);
    if (!mode.mode_ok) throw structure_error();
    e.mode = mode.mode;
    if (asked.traits().master_form) read_entry_props(asked, held, e);
    return e;
}

void start_master_feed(Platform& platform, const RunAsked& asked, RunHeld& held) {
    MasterReader& r = reader(asked, held);
    const MasterFeedSettings& s = r.settings();
    const bool wanted = s.mode == MasterFeedSettings::Mode::Thread ||
                        (s.mode == MasterFeedSettings::Mode::Auto && held.master.size >= s.thread_from);
    // Through the nested listings, the host is told where the walk goes.
    if (wanted) r.start_feed(platform, (asked.options & OPT_SUBTREE) ? asked.search_path : std::string());
}

}  // namespace travo
