/*
 * Builds the compare's results as JSON by joining strings, and sends them to a descriptor through
 * one buffer. The free functions only return text; the class appends that text to its buffer, and
 * flush is the one place that writes. A run calls start first, which also sets the clock, then
 * hands over records and perhaps an error, and ends with finish, which adds the summary and gives
 * back reserved room. Once a write fails, a flag stays set and later output is dropped, so the
 * compare itself can go on.
 */
#include "frontends/linux/json_lines.h"

#include "frontends/linux/linux_traits.h"
#include "frontends/linux/name_escape.h"
#include "frontends/linux/owner_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text_format.h"
#include "base/time_shift.h"
#include "compare/mode_letters.h"
#include "frontends/linux/entry_time_text.h"
#include "frontends/linux/write_targets.h"
#include "platform/host/file_access.h"
#include "platform/host/host_fs.h"
#include "platform/platform.h"
#include "platform/utf8_cells.h"

namespace travo::linux_cli {

namespace {
// travo's own form: what an entry has as Linux has it, owners by number
// and by name where the host resolves them.
std::string own_properties(const EntryProps& p, std::string_view link) {
    // The result starts with a comma, so it can only follow a key already written; facts appends
    // it after "mode".
    std::string s = std::string(",\"entry_type\":\"") + type_name(p.type) + "\",\"permissions\":\"" +
                    perm_text(p.perm).substr(0, 9) + "\",\"octal\":\"" + octal_perm(p.perm) +
                    "\",\"uid\":" + std::to_string(p.uid);
    // The number is given in each case, but the name's key is left out when the lookup finds none,
    // so a reader must not count on "user" or "group".
    if (auto name = owner_name(p.uid)) s += ",\"user\":\"" + json_text(*name) + "\"";
    s += ",\"gid\":" + std::to_string(p.gid);
    if (auto name = group_name(p.gid)) s += ",\"group\":\"" + json_text(*name) + "\"";
    s += ",\"mtime\":\"" + iso_utc_ns(p.sec, p.nsec) + "\"";
    if (p.type == EntryType::Link) s += ",\"link\":\"" + json_text(host_relative_path(link)) + "\"";
    // A finished digest goes under its own algorithm's name, a failed one under the plain key
    // "digest" with the reason; other states add no key.
    switch (p.digest_state) {
    case DigestState::Done:
        s += std::string(",\"") + digest_name(p.digest_kind) + "\":\"" + digest_hex(p) + "\"";
        break;
    case DigestState::Changed: s += ",\"digest\":\"changed while read\""; break;
    case DigestState::Unreadable: s += ",\"digest\":\"unreadable\""; break;
    default: break;
    }
    return s;
}

std::string facts(const EntryFacts& f, bool directory) {
    std::string s = "{";
    // The comma at the end is sound because the switch below adds a date key for each of the four
    // forms. Directories carry no size.
    if (!directory) s += format_text("\"size\":%lld,", static_cast<long long>(f.size));
    // A date and time that name no moment (a master file's digits out of
    // range, a time of the tree's outside what a listing holds) are given
    // as read, under a key that says so, never as a date.
    const TimeText t = time_text(f);
    switch (t.form) {
    case TimeForm::Moment: s += "\"date\":\"" + t.text + "\""; break;
    case TimeForm::AsRead: s += "\"date_as_read\":\"" + t.text + "\""; break;
    case TimeForm::Before1980: s += "\"date_out_of_range\":\"before 1980\""; break;
    case TimeForm::After2107: s += "\"date_out_of_range\":\"after 2107\""; break;
    }
    s += ",\"mode\":\"" + attribute_letters(f.mode) + "\"";
    if (f.props) s += own_properties(*f.props, f.link);
    return s + "}";
}

// The differing properties' names, in the order --check names them.
std::string differences(unsigned differs) {
    std::string s;
    for (const CheckWord& w : kCheckWords)
        if (differs & w.bit) s += std::string(s.empty() ? "" : ",") + "\"" + w.word + "\"";
    return ",\"differs\":[" + s + "]";
}
}  // namespace

std::string json_text(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            size_t n = utf8_sequence_length(bytes, i);
            if (n > 0) {
                out.append(bytes.substr(i, n));
                i += n;
            } else {
                out += "\\udc";
                out += hex[c >> 4];
                out += hex[c & 15];
                ++i;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

bool is_calendar_time(int32_t date, int32_t time) {
    CalendarTime t;
    return calendar_time(date, time, DateEra::ByRule, t);
}

// The form that time_text found is dropped here, so digits that name no moment come back as plain
// digits; is_calendar_time tells the two cases apart.
std::string iso_date(int32_t date, int32_t time) { return time_text(EntryFacts{0, date, time, 0}).text; }

std::string relative_path(std::string_view path, std::string_view search_path) {
    if (path.size() >= search_path.size() && path.substr(0, search_path.size()) == search_path)
        path.remove_prefix(search_path.size());
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.empty()) return ".";
    std::string out(path);
    for (char& ch : out)
        if (ch == '\\') ch = '/';
    return out;
}

std::string json_record(const Record& r, std::string_view search_path, bool escaped) {
    std::string path = relative_path(r.path, search_path);
    // This comes after relative_path has turned the separators: the other way round, a backslash
    // restored into a name would become a '/'.
    if (escaped) path = host_relative_path(path);
    std::string s = std::string("{\"kind\":\"") + kind_name(r.kind) + "\",\"type\":\"" +
                    (r.directory ? "dir" : "file") + "\",\"path\":\"" + json_text(path) + "\"";
    // Each side appears only if the record has it, so a reader must expect "master" or "actual" to
    // be absent.
    if (r.master) s += ",\"master\":" + facts(*r.master, r.directory);
    if (r.actual) s += ",\"actual\":" + facts(*r.actual, r.directory);
    if (r.differs) s += differences(r.differs);
    if (r.kind == RecordKind::Kept) s += std::string(",\"reason\":\"") + fate_name(r.fate) + "\"";
    return s + "}";
}

std::string iso_local_time(time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    const long off = t.tm_gmtoff;
    // The sign is printed apart from the size, so an offset between zero and minus one hour keeps
    // its minus. For -12600 seconds, a is 12600, which gives 3 hours and 210 % 60 = 30 minutes:
    // -03:30.
    const long a = off < 0 ? -off : off;
    return format_text("%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec, off < 0 ? '-' : '+', a / 3600, a / 60 % 60);
}

std::string json_run_line(const RunLine& r) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    std::string check;
    for (const CheckWord& w : kCheckWords)
        if (r.checks & w.bit) check += std::string(check.empty() ? "" : ",") + "\"" + w.word + "\"";
    std::string s = "{\"run\":{\"program\":\"travo\",\"version\":\"" + json_text(r.version) + "\",\"started\":\"" +
                    r.started + "\"";
    if (!r.new_master) s += ",\"dir\":\"" + json_text(r.dir) + "\"";
    s += ",\"master\":\"" + json_text(r.master) + "\"";
    if (r.new_master) s += ",\"new_master\":\"" + json_text(*r.new_master) + "\"";
    s += ",\"check\":[" + check + "],\"dir_dates\":" + flag(r.dir_dates) + ",\"dots\":" + flag(r.dots) +
         ",\"remove_extras\":" + flag(r.remove_extras) + ",\"dry_run\":" + flag(r.dry_run) +
         ",\"force\":" + flag(r.force);
    // An unset limit leaves the key out, so it cannot be mistaken for a limit of 0.
    if (r.max_remove) s += ",\"max_remove\":" + std::to_string(*r.max_remove);
    return s + ",\"threads\":" + std::to_string(r.threads) + "}}";
}

namespace {
// The monotonic clock keeps the run's length right even if the wall clock is set meanwhile.
long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

void JsonLines::start(const RunLine& run) {
    // A value of 0 tells finish that start was not called, and the summary then gives 0.000
    // seconds.
    started_ns_ = monotonic_ns();
    buffer_ += json_run_line(run);
    buffer_ += '\n';
    flush();
}

void JsonLines::error(std::string_view message, int status) {
    // Only buffered: the line goes out with the next flush, at the latest the one in finish.
    buffer_ += "{\"error\":{\"message\":\"" + json_text(message) + "\",\"status\":" + std::to_string(status) + "}}\n";
}

void JsonLines::record(const Record& r) {
    // The summary's "removed" comes from this count, not from the totals handed in.
    if (r.kind == RecordKind::Removed) ++removed_;
    buffer_ += json_record(r, rs_.asked.search_path, &rs_.traits() == &linux_traits());
    buffer_ += '\n';
    // Each removal is told before the next one starts.
    if (buffer_.size() >= 1 << 16 || r.kind == RecordKind::Removed) flush();
}

void JsonLines::flush() {
    if (before_write_ && !buffer_.empty()) before_write_();
    // Both flags are tested before writing, so nothing more is tried after the first failure.
    if (!failed_ && !gone_ && !buffer_.empty() && !host::write_fully(fd_, buffer_.data(), buffer_.size())) {
        // errno still belongs to the failed write, so no other call may come between. The
        // namespace is spelled out because the member of the same name would hide the free
        // function.
        if (linux_cli::reader_gone(errno))
            gone_ = true;
        else
            failed_ = true;
    }
    // Cleared even when nothing was written, or the buffer would grow for the rest of a run whose
    // output has failed.
    buffer_.clear();
}

bool JsonLines::room_can_be_taken() {
    // The descriptor is examined once and the answer kept as 0 or 1.
    if (room_ < 0) {
        struct stat st;
        const int flags = fcntl(fd_, F_GETFL);
        room_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && !(flags & O_APPEND);
    }
    return room_ == 1;
}

bool JsonLines::reserve(size_t bytes) {
    // What is buffered goes out first, so the room is asked for behind it and an earlier write
    // error shows now.
    flush();
    if (!healthy()) return false;
    // True here means only that the run may go on; reserved_ stays false, so finish releases
    // nothing.
    if (!room_can_be_taken()) return true;
    if (!host::reserve_room(fd_, bytes)) {
        failed_ = true;
        return false;
    }
    reserved_ = true;
    return true;
}

bool JsonLines::finish(int status, long left_out) {
    // A run that failed before the summary gives the counts so far.
    const RunTotals t =
        totals_ ? *totals_
                : RunTotals{rs_.counts.items,  rs_.counts.matches,    rs_.counts.miscompares,    rs_.counts.missing,
                            rs_.counts.extras, rs_.counts.unreadable, rs_.counts.removal_refused};
    buffer_ += format_text(
        "{\"summary\":{\"items\":%ld,\"matches\":%ld,\"mismatched\":%ld,\"missing\":%ld,"
        "\"extra\":%ld,\"removed\":%ld,\"unreadable\":%ld,\"left_out\":%ld",
        t.items, t.matches, t.miscompares, t.missing, t.extras, removed_, t.unreadable, left_out);
    // Without a refusal there is no name, and the key is left out.
    if (const char* why = refusal_name(t.refused)) buffer_ += std::string(",\"refused\":\"") + why + "\"";
    // As the note on standard error says it: the master file's zone is
    // this many hours from this one.
    if (const int h = common_time_shift(rs_.counts.time_shift); h != 0)
        buffer_ += format_text(",\"zone_hint_hours\":%d", -h);
    // Whole milliseconds, split for printing: 12045 ms gives 12 and 45, padded to 12.045.
    const long long ms = started_ns_ ? (monotonic_ns() - started_ns_) / 1000000 : 0;
    buffer_ += format_text(",\"seconds\":%lld.%03lld,\"status\":%d}}\n", ms / 1000, ms % 1000, status);
    flush();
    // Must follow the last flush, since the summary still uses the reserved room.
    if (reserved_) host::release_room(fd_);
    return !failed_;
}

}  // namespace travo::linux_cli
