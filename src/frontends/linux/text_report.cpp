#include "frontends/linux/text_report.h"

#include "base/text_format.h"
#include "compare/mode_letters.h"
#include "console/status_screen.h"
#include "frontends/linux/entry_time_text.h"
#include "frontends/linux/json_lines.h"
#include "frontends/linux/name_escape.h"
#include "frontends/linux/owner_names.h"
#include "frontends/linux/quoting.h"
#include "platform/platform.h"

namespace travo::linux_cli {

namespace {
// A date and time as one field's value: the moment, or what was read (a
// master file's digits that name none), or the side of the range the
// tree's time lay beyond.
std::string time_value(const EntryFacts& f) {
    const TimeText t = time_text(f);
    switch (t.form) {
    case TimeForm::Moment: return t.text;
    case TimeForm::AsRead:
        return format_text("as-read:%06ld/%06ld", static_cast<long>(f.date), static_cast<long>(f.time));
    case TimeForm::Before1980: return "before-1980";
    case TimeForm::After2107: return "after-2107";
    }
    return t.text;
}

const char* type_of(bool directory) { return directory ? "dir" : "file"; }

// A property of travo's own form as one value without a blank:
// "rw-r--r--/0644", "me/1000", "2026-12-24T10:00:00.123456789Z", a link's
// target as the master file spells it (escaped), a digest in hex.
std::string prop_value(const EntryFacts& f, unsigned check) {
    const EntryProps& p = *f.props;
    auto who = [](const std::optional<std::string>& name, uint32_t id) {
        return (name ? *name + "/" : std::string()) + std::to_string(id);
    };
    switch (check) {
    case CHECK_TYPE: return type_name(p.type);
    case CHECK_MODE: {
        const std::string t = perm_text(p.perm);
        return t.substr(0, t.find(' ')) + "/" + octal_perm(p.perm);
    }
    case CHECK_OWNER: return who(owner_name(p.uid), p.uid);
    case CHECK_GROUP: return who(group_name(p.gid), p.gid);
    case CHECK_SIZE: return format_text("%lld", static_cast<long long>(f.size));
    case CHECK_TIME: return iso_utc_ns(p.sec, p.nsec);
    case CHECK_LINK: return p.type == EntryType::Link ? std::string(f.link) : std::string("-");
    case CHECK_CONTENT:
        switch (p.digest_state) {
        case DigestState::Done: return std::string(digest_name(p.digest_kind)) + ":" + digest_hex(p);
        case DigestState::Changed: return "changed-while-read";
        case DigestState::Unreadable: return "unreadable";
        default: return "-";
        }
    }
    return "-";
}

const char* check_word(unsigned bit) {
    for (const CheckWord& w : kCheckWords)
        if (w.bit == bit) return w.word;
    return "?";
}

// An entry's facts as one side shows them: its size (a file's), time and
// mode; with travo's own properties, those the form records.
std::string facts(const EntryFacts& f, bool directory) {
    std::string s;
    if (f.props) {
        // The size and time first, as without them; then what the form adds.
        for (unsigned bit : {CHECK_SIZE, CHECK_TIME, CHECK_MODE, CHECK_TYPE, CHECK_OWNER, CHECK_GROUP, CHECK_LINK}) {
            if ((bit == CHECK_SIZE && directory) || (bit == CHECK_LINK && f.props->type != EntryType::Link)) continue;
            s += std::string(" ") + check_word(bit) + "=" + prop_value(f, bit);
        }
        if (f.props->digest_state != DigestState::None) s += " content=" + prop_value(f, CHECK_CONTENT);
        return s;
    }
    if (!directory) s += format_text(" size=%lld", static_cast<long long>(f.size));
    return s + " time=" + time_value(f) + " mode=" + attribute_letters(f.mode);
}
}  // namespace

std::string TextReport::head(const RunFacts& run) {
    search_path_ = std::string(run.search_path);
    options_ = run.options;
    std::string check;
    if (run.checks) {
        // travo's own form: --check's words.
        for (const CheckWord& w : kCheckWords)
            if (run.checks & w.bit) check += std::string(check.empty() ? "" : ",") + w.word;
    } else {
        for (auto [bit, word] :
             {std::pair{OPT_SIZE, "size"}, {OPT_DATE, "date"}, {OPT_TIME, "time"}, {OPT_MODE, "mode"}})
            if (run.options & bit) check += std::string(check.empty() ? "" : ",") + word;
    }
    const std::tm& t = run.started;
    const long off = t.tm_gmtoff, a = off < 0 ? -off : off;
    const std::string started =
        format_text("%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                    t.tm_min, t.tm_sec, off < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    std::string h = std::string(kTextReportMark) + kVersion + "\n";
    if (setup_.new_master.empty()) {
        h += "# dir " + quoted(setup_.dir) + "\n";
        h += "# master " + quoted(setup_.master) + "\n";
    } else {
        // A diff reads no tree: the earlier file stands for the master, the
        // later for the tree.
        h += "# master " + quoted(setup_.master) + "\n";
        h += "# new_master " + quoted(setup_.new_master) + "\n";
    }
    h += "# started " + started + "\n";
    // The options that change what is compared, as the command line names them.
    if (run.options & OPT_EXCLUDE_DS) check += " --no-dir-dates";
    if (!(run.options & OPT_NO_DOTS)) check += " --dots";
    h += "# check " + check + "\n";
    // A master file of travo's own records its entries' times to the
    // nanosecond in UTC; one without those, as DDMMYY in local time.
    h += run.checks ? "# times are UTC to the nanosecond; a master file without them: local, two-digit years 80-99 "
                      "are 1980-1999, 00-79 are 2000-2079\n"
                    : "# times are local; a master file's two-digit years 80-99 are 1980-1999, 00-79 are 2000-2079\n";
    return h;
}

std::string TextReport::path_field(std::string_view path) const {
    std::string relative = relative_path(path, search_path_);
    if (setup_.escaped) relative = host_relative_path(relative);
    return quoted(relative);
}

std::string TextReport::level(std::string_view dir) {
    if (!setup_.verbose) return {};
    return "checking dir " + path_field(dir) + "\n";
}

std::string TextReport::record(const Record& r) {
    std::string line = std::string(kind_name(r.kind)) + " " + type_of(r.directory);
    switch (r.kind) {
    case RecordKind::Mismatched: {
        const EntryFacts& m = *r.master;
        const EntryFacts& a = *r.actual;
        std::string changes;
        if (m.props && a.props) {
            // travo's own properties: what differs of what was checked.
            for (const CheckWord& w : kCheckWords)
                if (r.differs & w.bit)
                    changes += std::string(" ") + w.word + "=" + prop_value(m, w.bit) + "->" + prop_value(a, w.bit);
            line += changes.empty() ? " was" + facts(m, r.directory) + " now" + facts(a, r.directory) : changes;
            break;
        }
        // What the compare looked at and found otherwise, old value first.
        // (A file and a directory of one name never pair: the one is
        // missing, the other extra, each line with its type.)
        if ((options_ & OPT_SIZE) && !r.directory && m.size != a.size)
            changes += format_text(" size=%lld->%lld", static_cast<long long>(m.size), static_cast<long long>(a.size));
        const bool times_compared = !(r.directory && (options_ & OPT_EXCLUDE_DS));
        if (times_compared &&
            (((options_ & OPT_DATE) && m.date != a.date) || ((options_ & OPT_TIME) && m.time != a.time)))
            changes += " time=" + time_value(m) + "->" + time_value(a);
        if ((options_ & OPT_MODE) && attribute_letters(m.mode) != attribute_letters(a.mode))
            changes += " mode=" + attribute_letters(m.mode) + "->" + attribute_letters(a.mode);
        // Told apart by nothing shown here: both sides whole.
        if (changes.empty()) changes = " was" + facts(m, r.directory) + " now" + facts(a, r.directory);
        line += changes;
        break;
    }
    case RecordKind::Missing: line += facts(*r.master, r.directory); break;
    case RecordKind::Extra: line += facts(*r.actual, r.directory); break;
    case RecordKind::Kept:
        ++kept_;
        line += std::string(" reason=") + fate_name(r.fate);
        break;
    case RecordKind::Removed: ++removed_; break;
    case RecordKind::Unable: ++unable_; break;
    case RecordKind::WouldRemove: ++would_remove_; break;
    case RecordKind::Unreadable: break;
    }
    return line + " " + path_field(r.path) + "\n";
}

std::string TextReport::refusal(RemovalRefusal why, long limit) {
    const char* name = refusal_name(why);
    if (!name) return {};
    std::string line = std::string("refused reason=") + name;
    if (why == RemovalRefusal::Cap) line += " limit=" + std::to_string(limit);
    return line + "\n";
}

std::string TextReport::summary(const RunTotals& t) {
    return format_text(
        "summary items=%ld matches=%ld mismatched=%ld missing=%ld extra=%ld removed=%ld kept=%ld "
        "unable=%ld would_remove=%ld unreadable=%ld\n",
        t.items, t.matches, t.miscompares, t.missing, t.extras, removed_, kept_, unable_, would_remove_, t.unreadable);
}

}  // namespace travo::linux_cli
